#!/usr/bin/env bash
# Builds the benchmark corpus: about 29,000 files of real text from Debian
# documentation packages (kernel documentation, manual pages of Linux and
# FreeBSD, the Perl, Python, PostgreSQL, Git, Tcl, Node.js, Ruby, C++
# library, Boost and Java manuals), under bench/work/corpus (git-ignored).
# Installs the packages with apt-get when run as root; else prints the
# command to run.
#
# Files are taken package by package in sorted path order: compressed files
# are decompressed; images, fonts, scripts, style sheets, program sources,
# the kernel's generated HTML (a copy of its text sources) and files that
# hold NUL bytes are left out, and so are empty files and files larger than
# MAX_FILE_BYTES, until MAX_FILES files are taken. Each file is stored as
# corpus/<package>/<number>_<name>, so document paths stay short (tarnix
# --trace refuses paths of more than 100 bytes).
#
# Usage: bench/build_corpus.sh     (MAX_FILES=29000 MAX_FILE_BYTES=16384)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/work/corpus"
export MAX_FILES=${MAX_FILES:-29000}
export MAX_FILE_BYTES=${MAX_FILE_BYTES:-16384}

# Installed by name (linux-doc brings in linux-doc-<version>, which holds
# the files). `time` is for bench/run.sh.
install_packages=(linux-doc freebsd-manpages manpages manpages-dev perl-doc glibc-doc git-doc
  python3.11-doc debian-reference-en postgresql-doc-15 tcl8.6-doc nodejs-doc bash-doc
  libstdc++-12-doc libboost1.74-doc openjdk-17-doc ruby3.1-doc time python3)

missing=()
for package in "${install_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Run:"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The packages whose files make the corpus, in the order they are taken.
read_packages=$(dpkg-query -W -f='${Package} ${Status}\n' 'linux-doc-[0-9]*' |
  awk '/install ok installed/ { print $1 }' | sort)
read_packages+=" freebsd-manpages manpages manpages-dev perl-doc glibc-doc git-doc python3.11-doc"
read_packages+=" debian-reference-en postgresql-doc-15 tcl8.6-doc nodejs-doc bash-doc"
read_packages+=" libstdc++-12-doc libboost1.74-doc openjdk-17-doc ruby3.1-doc"

rm -rf "$corpus"
mkdir -p "$corpus"
python3 - "$corpus" $read_packages <<'PY'
import gzip, os, re, subprocess, sys

corpus, packages = sys.argv[1], sys.argv[2:]
max_files = int(os.environ["MAX_FILES"])
max_bytes = int(os.environ["MAX_FILE_BYTES"])
skip = re.compile(r"\.(png|jpe?g|gif|svg|ico|bmp|woff2?|ttf|eot|otf|js|css|map|pdf|ps|dvi|inv|"
                  r"zip|pickle|doctree|dot|py|pl|sh|c|h|cpp|hpp|ipp|jam|v2|md5|expected)(\.gz)?$")
kernel_html = re.compile(r"^/usr/share/doc/linux-doc-[^/]*/html/")
count = total = 0
for package in packages:
    listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True)
    target = os.path.join(corpus, package)
    os.makedirs(target, exist_ok=True)
    for path in sorted(listed.stdout.split("\n")):
        if count >= max_files:
            break
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        if skip.search(path) or kernel_html.search(path):
            continue
        try:
            with (gzip.open(path) if path.endswith(".gz") else open(path, "rb")) as source:
                data = source.read(max_bytes + 1)
        except OSError:
            continue
        if not data or len(data) > max_bytes or b"\0" in data:
            continue
        name = os.path.basename(path)
        if name.endswith(".gz"):
            name = name[:-3]
        with open(os.path.join(target, "%05d_%s" % (count, name[:40])), "wb") as out:
            out.write(data)
        count += 1
        total += len(data)
print("corpus: %d files, %.1f MB in %s" % (count, total / 1e6, corpus))
PY
