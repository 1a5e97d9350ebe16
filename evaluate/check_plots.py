#!/usr/bin/env python3
"""Checks the SVG plots of evaluate: both parse as XML, the precision-recall
plot holds one path per run whose points, mapped back through the axes, are
the values --pr prints, and the per-query plot holds one bar per query that
changed, with the query's AP difference in its title, sorted from gain to
loss.

    check_plots.py EVALUATE
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

NS = {"svg": "http://www.w3.org/2000/svg"}

QRELS = """q1 0 a 1
q1 0 b 1
q1 0 c 1
q2 0 d 1
q2 0 e 2
q3 0 f 1
q4 0 g 1
"""
# Run names with markup characters, which the legend must escape.
RUNS = {
    "first<&>.run": """q1 Q0 a 1 5 x
q1 Q0 z 2 4 x
q1 Q0 b 3 3 x
q2 Q0 y 1 2 x
q2 Q0 d 2 1 x
q3 Q0 f 1 1 x
q4 Q0 w 1 1 x
""",
    "second.run": """q1 Q0 z 1 5 x
q1 Q0 a 2 4 x
q1 Q0 b 3 3 x
q1 Q0 c 4 2 x
q2 Q0 e 1 2 x
q2 Q0 d 2 1 x
q3 Q0 f 1 1 x
""",
    "third.run": """q1 Q0 c 1 1 x
q4 Q0 g 1 1 x
""",
}


def fail(message):
    print("check_plots: " + message, file=sys.stderr)
    sys.exit(1)


def evaluate(program, folder, arguments):
    result = subprocess.run([program] + arguments, cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        fail("evaluate %s failed: %s" % (" ".join(arguments), result.stderr))
    return result.stdout


def axis(root, name):
    for line in root.iter("{%s}line" % NS["svg"]):
        if line.get("id") == name:
            return [float(line.get(k)) for k in ("x1", "y1", "x2", "y2")]
    fail("no line with id " + name)


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "qrels"), "w") as f:
            f.write(QRELS)
        names = list(RUNS)
        for name, text in RUNS.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        arguments = [names[0], "qrels"] + names[1:]
        table = evaluate(program, folder, arguments + ["--pr", "-q", "--plot", "pr.svg",
                                                       "--plot-queries", "queries.svg"])

        # The mean curves --pr prints: one column per run.
        curves = {}
        differences = {}
        for line in table.splitlines():
            fields = line.split("\t")
            if fields[0].startswith("iprec_at_recall_") and fields[1] == "all":
                curves[float(fields[0][-4:])] = [float(v) for v in fields[2:2 + len(names)]]
            if fields[0] == "map" and fields[1] != "all":
                differences[fields[1]] = float(fields[2 + len(names)])
        if len(curves) != 11:
            fail("--pr printed %d levels" % len(curves))

        root = ElementTree.parse(os.path.join(folder, "pr.svg")).getroot()
        x1, y1, x2, _ = axis(root, "x-axis")
        _, yb, _, yt = axis(root, "y-axis")
        paths = root.findall(".//svg:path", NS)
        if len(paths) != len(names):
            fail("%d paths for %d runs" % (len(paths), len(names)))
        for r, path in enumerate(paths):
            points = re.findall(r"[ML]([-0-9.]+),([-0-9.]+)", path.get("d"))
            if len(points) != 11:
                fail("path %d has %d points" % (r, len(points)))
            for level, (x, y) in enumerate(points):
                recall = (float(x) - x1) / (x2 - x1)
                precision = (float(y) - yb) / (yt - yb)
                expected = curves[round(level / 10, 2)][r]
                if abs(recall - level / 10) > 1e-4 or abs(precision - expected) > 2e-4:
                    fail("run %d level %d at (%.4f, %.4f), --pr says %.4f"
                         % (r, level, recall, precision, expected))
        texts = [t.text for t in root.iter("{%s}text" % NS["svg"])]
        for name in names:
            if name not in texts:
                fail("legend lacks " + name)
        if "qrels, 4 queries" not in texts:
            fail("title lacks the qrels name and query count: %s" % texts[:3])

        root = ElementTree.parse(os.path.join(folder, "queries.svg")).getroot()
        bars = [(rect.find("svg:title", NS).text, float(rect.get("height")))
                for rect in root.findall(".//svg:rect", NS) if rect.find("svg:title", NS) is not None]
        changed = {q: d for q, d in differences.items() if abs(d) > 0}
        if len(bars) != len(changed):
            fail("%d bars for %d changed queries" % (len(bars), len(changed)))
        shown = []
        for title, _ in bars:
            query, value = title.split(": ")
            if abs(float(value) - changed[query]) > 1e-4:
                fail("bar of %s says %s, -q says %.4f" % (query, value, changed[query]))
            shown.append(float(value))
        if shown != sorted(shown, reverse=True):
            fail("bars are not sorted from gain to loss: %s" % shown)
    print("check_plots: ok")


if __name__ == "__main__":
    main()
