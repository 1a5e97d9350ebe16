// The Lucene peer of bench/scale.sh: Debian's liblucene8-java through its public API, with the
// analysis and weighting search uses (BM25 k1 1.2, b 0.75; lower case, the same stop list, the
// Porter stemmer) so that the two engines do comparable work.
//
//   LucenePeer index TSV DIR THREADS STOPWORDS   index every id<TAB>text line of TSV with
//                                                THREADS threads into DIR (made anew)
//   LucenePeer search DIR STOPWORDS [K]          one query per standard-input line; answers
//                                                like search's console: "query: LINE", the K
//                                                best (default 10) as "rank score id", a blank
//   LucenePeer run DIR STOPWORDS TOPICS K OUT    every file of the folder TOPICS is one query
//                                                named by its file name; the K best of each as
//                                                TREC run lines "qid Q0 id rank score lucene"
import java.io.BufferedReader;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.atomic.AtomicReference;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.apache.lucene.analysis.Analyzer;
import org.apache.lucene.analysis.CharArraySet;
import org.apache.lucene.analysis.LowerCaseFilter;
import org.apache.lucene.analysis.StopFilter;
import org.apache.lucene.analysis.TokenStream;
import org.apache.lucene.analysis.Tokenizer;
import org.apache.lucene.analysis.en.PorterStemFilter;
import org.apache.lucene.analysis.standard.StandardTokenizer;
import org.apache.lucene.analysis.tokenattributes.CharTermAttribute;
import org.apache.lucene.document.Document;
import org.apache.lucene.document.Field;
import org.apache.lucene.document.StoredField;
import org.apache.lucene.document.TextField;
import org.apache.lucene.index.DirectoryReader;
import org.apache.lucene.index.IndexWriter;
import org.apache.lucene.index.IndexWriterConfig;
import org.apache.lucene.index.Term;
import org.apache.lucene.search.BooleanClause;
import org.apache.lucene.search.BooleanQuery;
import org.apache.lucene.search.IndexSearcher;
import org.apache.lucene.search.ScoreDoc;
import org.apache.lucene.search.TermQuery;
import org.apache.lucene.search.similarities.BM25Similarity;
import org.apache.lucene.store.FSDirectory;

public final class LucenePeer {
  private static final String TEXT = "text";
  private static final String ID = "id";
  private static final int BATCH = 1000;
  private static final List<String> END = new ArrayList<>();

  private LucenePeer() {}

  /** The analysis of both documents and queries: tokens, lower case, stop list, Porter stems. */
  static Analyzer analyzer(Path stopwords) throws IOException {
    List<String> words = new ArrayList<>();
    for (String line :
        new String(Files.readAllBytes(stopwords), StandardCharsets.UTF_8).split("\n")) {
      for (String word : line.trim().split("\\s+")) {
        if (!word.isEmpty()) {
          words.add(word.toLowerCase());
        }
      }
    }
    CharArraySet stop = new CharArraySet(words, true);
    return new Analyzer() {
      @Override
      protected TokenStreamComponents createComponents(String field) {
        Tokenizer source = new StandardTokenizer();
        TokenStream chain = new LowerCaseFilter(source);
        chain = new StopFilter(chain, stop);
        chain = new PorterStemFilter(chain);
        return new TokenStreamComponents(source, chain);
      }
    };
  }

  static BM25Similarity similarity() {
    return new BM25Similarity(1.2f, 0.75f);
  }

  /** One reader thread hands batches of lines to THREADS writer threads sharing one IndexWriter. */
  static void index(Path tsv, Path dir, int threads, Path stopwords) throws Exception {
    IndexWriterConfig config = new IndexWriterConfig(analyzer(stopwords));
    config.setSimilarity(similarity());
    config.setOpenMode(IndexWriterConfig.OpenMode.CREATE);
    config.setRAMBufferSizeMB(256);
    BlockingQueue<List<String>> queue = new ArrayBlockingQueue<>(4 * threads);
    AtomicReference<Throwable> failure = new AtomicReference<>();
    try (FSDirectory store = FSDirectory.open(dir);
         IndexWriter writer = new IndexWriter(store, config)) {
      List<Thread> workers = new ArrayList<>();
      for (int t = 0; t < threads; ++t) {
        Thread worker = new Thread(() -> {
          try {
            for (List<String> batch = queue.take(); batch != END; batch = queue.take()) {
              for (String line : batch) {
                int tab = line.indexOf('\t');
                Document document = new Document();
                document.add(new StoredField(ID, tab < 0 ? line : line.substring(0, tab)));
                document.add(
                    new TextField(TEXT, tab < 0 ? "" : line.substring(tab + 1), Field.Store.NO));
                writer.addDocument(document);
              }
            }
          } catch (Throwable error) {
            failure.compareAndSet(null, error);
          }
        });
        worker.start();
        workers.add(worker);
      }
      // A reader over the charset (not Files.newBufferedReader) replaces bytes of no UTF-8
      // sequence instead of failing on them, as the other engines read such bytes too.
      try (BufferedReader lines = new BufferedReader(
               new InputStreamReader(Files.newInputStream(tsv), StandardCharsets.UTF_8), 1 << 20)) {
        List<String> batch = new ArrayList<>(BATCH);
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
          batch.add(line);
          if (batch.size() == BATCH) {
            queue.put(batch);
            batch = new ArrayList<>(BATCH);
          }
        }
        if (!batch.isEmpty()) {
          queue.put(batch);
        }
      } finally {
        for (int t = 0; t < threads; ++t) {
          queue.put(END);
        }
        for (Thread worker : workers) {
          worker.join();
        }
      }
      if (failure.get() != null) {
        throw new IOException("indexing failed", failure.get());
      }
      writer.commit();
    }
  }

  /** The query's analysed terms, each occurrence one SHOULD clause (as the query parser makes). */
  static BooleanQuery query(Analyzer analyzer, String text) throws IOException {
    BooleanQuery.Builder builder = new BooleanQuery.Builder();
    try (TokenStream stream = analyzer.tokenStream(TEXT, new StringReader(text))) {
      CharTermAttribute term = stream.addAttribute(CharTermAttribute.class);
      stream.reset();
      while (stream.incrementToken()) {
        builder.add(new TermQuery(new Term(TEXT, term.toString())), BooleanClause.Occur.SHOULD);
      }
      stream.end();
    }
    return builder.build();
  }

  static IndexSearcher searcher(DirectoryReader reader) {
    IndexSearcher searcher = new IndexSearcher(reader);
    searcher.setSimilarity(similarity());
    return searcher;
  }

  static void search(Path dir, Path stopwords, int k) throws IOException {
    Analyzer analyzer = analyzer(stopwords);
    BufferedReader in =
        new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
    try (FSDirectory store = FSDirectory.open(dir);
         DirectoryReader reader = DirectoryReader.open(store)) {
      IndexSearcher searcher = searcher(reader);
      for (String line = in.readLine(); line != null; line = in.readLine()) {
        out.println("query: " + line);
        ScoreDoc[] hits = searcher.search(query(analyzer, line), k).scoreDocs;
        for (int rank = 0; rank < hits.length; ++rank) {
          String id = searcher.doc(hits[rank].doc).get(ID);
          out.println((rank + 1) + " " + hits[rank].score + " " + id);
        }
        out.println();
        out.flush();
      }
    }
  }

  static void run(Path dir, Path stopwords, Path topics, int k, Path outPath) throws IOException {
    Analyzer analyzer = analyzer(stopwords);
    List<Path> files;
    try (Stream<Path> listing = Files.list(topics)) {
      files = listing.filter(Files::isRegularFile).sorted().collect(Collectors.toList());
    }
    try (FSDirectory store = FSDirectory.open(dir);
         DirectoryReader reader = DirectoryReader.open(store);
         BufferedWriter out = Files.newBufferedWriter(outPath, StandardCharsets.UTF_8)) {
      IndexSearcher searcher = searcher(reader);
      for (Path file : files) {
        String qid = file.getFileName().toString();
        String text = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        ScoreDoc[] hits = searcher.search(query(analyzer, text), k).scoreDocs;
        for (int rank = 0; rank < hits.length; ++rank) {
          String id = searcher.doc(hits[rank].doc).get(ID);
          out.write(qid + " Q0 " + id + " " + (rank + 1) + " " + hits[rank].score + " lucene\n");
        }
      }
    }
  }

  public static void main(String[] args) throws Exception {
    String usage = "usage: LucenePeer index TSV DIR THREADS STOPWORDS | search DIR STOPWORDS [K]"
        + " | run DIR STOPWORDS TOPICS K OUT";
    BooleanQuery.setMaxClauseCount(1 << 16);
    if (args.length == 5 && args[0].equals("index")) {
      index(Paths.get(args[1]), Paths.get(args[2]), Integer.parseInt(args[3]), Paths.get(args[4]));
    } else if ((args.length == 3 || args.length == 4) && args[0].equals("search")) {
      search(Paths.get(args[1]), Paths.get(args[2]),
          args.length == 4 ? Integer.parseInt(args[3]) : 10);
    } else if (args.length == 6 && args[0].equals("run")) {
      run(Paths.get(args[1]), Paths.get(args[2]), Paths.get(args[3]), Integer.parseInt(args[4]),
          Paths.get(args[5]));
    } else {
      System.err.println(usage + " (got " + Arrays.toString(args) + ")");
      System.exit(2);
    }
  }
}
