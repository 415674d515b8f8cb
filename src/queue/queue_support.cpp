#include "queue/queue_support.h"

#include "core/log.h"
#include "core/program.h"
#include "core/text.h"
#include "platform/clock.h"

namespace kest::queue_support {

std::string Quoted(std::string_view value) {
  return ReplaceAll(value, "'", "''");
}

std::string TableNameIn(const std::string& table_name, std::string_view column_prefix) {
  const std::string t = Quoted(table_name);
  return std::string(column_prefix) + "TABLE_NAME IN ('" + t + "', '[OWNER]." + t + "')";
}

void EventLoop(Program& p) {
  if (p.ports.ui) p.ports.ui->PumpEvents();
}

void Separator(Program& p) {
  WriteLog(p, LogSeparator);
}

fusion::PCDSQL* Sql(Program& p) {
  return p.core.pSQL.get();
}

std::string FirstValue(Program& p) {
  auto* sql = Sql(p);
  return sql ? sql->ColumnValue(1) : std::string();
}

std::vector<std::vector<std::string>> ReadRows(Program& p, int columns) {
  std::vector<std::vector<std::string>> rows;
  auto* sql = Sql(p);
  if (!sql) return rows;
  if (sql->RowCount() > 0 && sql->ColumnCount() > 0) {
    do {
      auto& row = rows.emplace_back();
      for (int c = 1; c <= columns; ++c) row.push_back(sql->ColumnValue(c));
    } while (sql->NextRow() != 0);
  }
  sql->ReleaseResults();
  return rows;
}

std::vector<std::string> ReadColumn(Program& p) {
  std::vector<std::string> values;
  for (auto& row : ReadRows(p, 1)) values.push_back(std::move(row[0]));
  return values;
}

void Release(Program& p) {
  if (auto* sql = Sql(p)) sql->ReleaseResults();
}

std::int32_t RowsAffected(Program& p) {
  auto* sql = Sql(p);
  return sql ? sql->RowsAffected() : 0;
}

bool LastStatementFailed(Program& p) {
  auto* sql = Sql(p);
  if (!sql) return true;
  const auto code = sql->SqlErrorCode();
  return code != 0 && code != 9;
}

void ShowBatchProgress(Program& p, const std::string& table, const std::string& source,
                       const std::string& target, std::int32_t rows) {
  auto& w = p.KestProgress;
  w.Load();
  w.SetVisible(false);
  w.LabelTableName.SetCaption(table);
  w.LabelSourceName.SetCaption(source);
  w.LabelTargetName.SetCaption(target);
  w.LabelTotalRows.SetCount(rows);
  w.LabelRemainingRows.SetCount(rows);
  w.LabelInserts.Clear();
  w.LabelUpdates.Clear();
  w.LabelErrorRows.Clear();
  w.LabelElapsedTime.SetCaption("");
  w.ProgressTimer.SetEnabled(true);
  w.BarProgress.SetValue(w.BarProgress.Min());
  w.BarProgress.SetMax(rows);
  p.queue.BatchStartTime = p.ports.clock->Now();
  p.KestSync.SetEnabled(false);
  w.Show();
}

void ShowRowProgress(Program& p, std::int32_t rows, std::int32_t done) {
  auto& w = p.KestProgress;
  w.Load();
  w.LabelRemainingRows.SetCount(rows - done);
  w.BarProgress.SetValue(done);
  p.KestSync.LabelRemaining.SetCaption(FormatWhole(rows - done));
  EventLoop(p);
}

void EndBatchProgress(Program& p) {
  p.KestSync.SetEnabled(true);
  if (p.KestProgress.Loaded()) {
    p.KestProgress.ProgressTimer.SetEnabled(false);
    p.KestProgress.SetVisible(false);
  }
  p.KestSync.SetFocus();
}

}  // namespace kest::queue_support
