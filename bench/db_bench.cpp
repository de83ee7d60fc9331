// Database layer: 10 000 inserts of a notification task (the batch window's statement with its 13
// named parameters, T-SQL as the window writes it) into one SQLite file, through the layer and
// through a plain QSqlQuery prepared once with the same statement. Each run is one transaction
// rolled back at the end, so every run starts from the same empty table. Reported: time per run
// of 10 000 inserts, and inserts per second.
#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <cstdio>
#include <filesystem>
#include <string>

#include "db/Connection.h"
#include "db/ErpDatabase.h"
#include "os/CodePage.h"

namespace {

// Inserts per timed run; the inserts/s counters multiply the iteration count by this, so changing
// it changes both reported figures together.
constexpr int kInserts = 10000;

// Shared by all three benchmarks; names carry a leading colon here, which the layer's Bind calls
// omit and QSqlQuery::bindValue repeats. It is passed through QString::fromLatin1, so it must stay
// plain ASCII.
const char* const kInsertSql =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  COMPANY, "
    "CREATOR, CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, :TC006, :TC007, "
    ":TC008, :TC009,:COMPANY, :CREATOR, :CREATE_DATE, :FLAG) ";

// The function-local static runs the lambda once, on the first call, creating the schema; every
// later call, from any benchmark, returns the same path to the same file.
const std::string& DatabaseFile() {
  static const std::string file = [] {
    const auto path = std::filesystem::temp_directory_path() / "qzlb27_db_bench.db";
    db::CreateErpSchema(path.string());
    return path.string();
  }();
  return file;
}

// The values of task `i`: the texts the window binds (8-bit GBK for the layer).
struct Task {
  std::string number, stamp;
};
// For i = 0 the number is "20301231000001" and the stamp "20301231120000000"; i = 1234 gives
// "20301231001235" and "20301231120000234". Numbers differ across a run, while stamps repeat every
// 1000 tasks.
Task TaskAt(int i) {
  char number[32], stamp[32];
  std::snprintf(number, sizeof number, "20301231%06d", i + 1);
  std::snprintf(stamp, sizeof stamp, "20301231120000%03d", i % 1000);
  return {number, stamp};
}

// Converts the wide literals to 8-bit GBK bytes, the form the layer's Bind and Execute receive
// here.
std::string Gbk(const char16_t* text) {
  return os::WideToAnsi(text, os::CP_GBK);
}

void Layer_PreparedOnce(benchmark::State& state) {
  // Opened once per benchmark, outside the timed loop, so connecting is not counted in any run.
  db::Connection connection(db::SqliteConnectionString(DatabaseFile()));
  // Converted once before timing, so the GBK conversion of these constant texts is not part of the
  // per-insert cost.
  const std::string receivers =
      Gbk(u"<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" "
          u"Name=\"系统管理员\"/></Root>");
  const std::string title = Gbk(u"采购退货单确认完成");
  const std::string text = Gbk(u"采购退货批次确认作业已执行完毕。  请至采购退货单查看确认结果。");
  for (auto _ : state) {
    // Without the transaction SQLite would commit each insert on its own, and the table would keep
    // the rows of earlier runs.
    connection.BeginTransaction();
    // Prepared inside the timed loop, so preparing is paid once per 10 000 inserts rather than
    // once per insert.
    db::Statement insert = connection.Prepare(kInsertSql);
    for (int i = 0; i < kInserts; ++i) {
      const Task task = TaskAt(i);
      // All 13 parameters are bound again for every insert, even the constant ones, matching the
      // per-insert work of the other two benchmarks.
      insert.Bind("TC001", task.number)
          .Bind("TC002", "DS")
          .Bind("TC003", receivers)
          .Bind("TC004", task.stamp)
          .Bind("TC005", "N")
          .Bind("TC006", title)
          .Bind("TC007", "PURI09")
          .Bind("TC008", text)
          .Bind("TC009", "4")
          .Bind("COMPANY", "DEMO")
          .Bind("CREATOR", "DS")
          .Bind("CREATE_DATE", task.stamp)
          .Bind("FLAG", 1);
      insert.Execute();
    }
    connection.Rollback();
  }
  // kIsRate divides by elapsed time: for example, 30 runs in 2 seconds report 300 000 / 2 = 150
  // 000 inserts/s.
  state.counters["inserts/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kInserts, benchmark::Counter::kIsRate);
}

// The same through Connection::Execute, the statement named afresh for every insert (as a caller
// does who keeps no statement): the layer's own cost of rewriting is then paid per insert.
void Layer_ExecutePerInsert(benchmark::State& state) {
  db::Connection connection(db::SqliteConnectionString(DatabaseFile()));
  const std::string receivers =
      Gbk(u"<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" "
          u"Name=\"系统管理员\"/></Root>");
  const std::string title = Gbk(u"采购退货单确认完成");
  const std::string text = Gbk(u"采购退货批次确认作业已执行完毕。  请至采购退货单查看确认结果。");
  for (auto _ : state) {
    connection.BeginTransaction();
    for (int i = 0; i < kInserts; ++i) {
      const Task task = TaskAt(i);
      // The statement text and every name/value pair are handed over anew on each of the 10 000
      // calls.
      connection.Execute(kInsertSql, {{"TC001", task.number},
                                      {"TC002", "DS"},
                                      {"TC003", receivers},
                                      {"TC004", task.stamp},
                                      {"TC005", "N"},
                                      {"TC006", title},
                                      {"TC007", "PURI09"},
                                      {"TC008", text},
                                      {"TC009", "4"},
                                      {"COMPANY", "DEMO"},
                                      {"CREATOR", "DS"},
                                      {"CREATE_DATE", task.stamp},
                                      {"FLAG", 1}});
    }
    connection.Rollback();
  }
  state.counters["inserts/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kInserts, benchmark::Counter::kIsRate);
}

void PlainQSqlQuery(benchmark::State& state) {
  // A named connection leaves Qt's default connection untouched. The inner block ends the
  // QSqlDatabase handle's life before removeDatabase, which Qt expects to find no handle still in
  // use.
  const QString name = QStringLiteral("db_bench_plain");
  {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(QString::fromStdString(DatabaseFile()));
    // If the file cannot be opened, the benchmark is reported as an error and none of its runs are
    // timed.
    if (!database.open()) {
      state.SkipWithError(database.lastError().text().toStdString().c_str());
      return;
    }
    // QString keeps these texts as UTF-16, so this path binds Unicode text with no GBK step.
    const QString receivers = QString::fromUtf16(
        u"<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" "
        u"Name=\"系统管理员\"/></Root>");
    const QString title = QString::fromUtf16(u"采购退货单确认完成");
    const QString text =
        QString::fromUtf16(u"采购退货批次确认作业已执行完毕。  请至采购退货单查看确认结果。");
    for (auto _ : state) {
      database.transaction();
      QSqlQuery insert(database);
      insert.prepare(QString::fromLatin1(kInsertSql));
      for (int i = 0; i < kInserts; ++i) {
        const Task task = TaskAt(i);
        const QString number = QString::fromStdString(task.number);
        const QString stamp = QString::fromStdString(task.stamp);
        insert.bindValue(QStringLiteral(":TC001"), number);
        insert.bindValue(QStringLiteral(":TC002"), QStringLiteral("DS"));
        insert.bindValue(QStringLiteral(":TC003"), receivers);
        insert.bindValue(QStringLiteral(":TC004"), stamp);
        insert.bindValue(QStringLiteral(":TC005"), QStringLiteral("N"));
        insert.bindValue(QStringLiteral(":TC006"), title);
        insert.bindValue(QStringLiteral(":TC007"), QStringLiteral("PURI09"));
        insert.bindValue(QStringLiteral(":TC008"), text);
        insert.bindValue(QStringLiteral(":TC009"), QStringLiteral("4"));
        insert.bindValue(QStringLiteral(":COMPANY"), QStringLiteral("DEMO"));
        insert.bindValue(QStringLiteral(":CREATOR"), QStringLiteral("DS"));
        insert.bindValue(QStringLiteral(":CREATE_DATE"), stamp);
        insert.bindValue(QStringLiteral(":FLAG"), 1);
        // A failed insert marks the benchmark as errored and leaves the inner loop; the rollback
        // below still runs for that iteration.
        if (!insert.exec()) {
          state.SkipWithError(insert.lastError().text().toStdString().c_str());
          break;
        }
      }
      database.rollback();
    }
    state.counters["inserts/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kInserts, benchmark::Counter::kIsRate);
  }
  QSqlDatabase::removeDatabase(name);
}

// Milliseconds suit a run of 10 000 inserts; each benchmark keeps repeating runs until at least 2
// seconds have been measured.
BENCHMARK(PlainQSqlQuery)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Layer_PreparedOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Layer_ExecutePerInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Supplies main(), which parses the benchmark flags and runs the three registered benchmarks.
BENCHMARK_MAIN();
