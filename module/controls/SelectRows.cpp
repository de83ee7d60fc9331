/*
 * Keeps the rows of a list in a block-split sequence, optionally held sorted by collation keys,
 * and logs what a list view needs to redraw. Each insertion goes through InsertRow, which stamps a
 * rising rank and finds the place by binary search; Less orders rows by Compare and then by rank,
 * so IndexOf can search for a row too. CountCells keeps per-column length counts and per-width row
 * counts in step on every insert, removal and edit. Inserts and removals are logged as steps,
 * edited rows as pointers and removed rows are parked until TakeChanges hands them over; too many
 * steps collapse into one reset.
 */
#include "controls/SelectRows.h"

#include <algorithm>
#include <stdexcept>

#include "os/CodePage.h"

namespace {

// Blocks of the row sequence hold up to twice this many rows.
constexpr int kBlock = 512;
// More steps than this and the list view rewrites all rows instead.
constexpr size_t kMaxSteps = 64;

}  // namespace

// Uppercases only ASCII letters and leaves each double-byte character of the system code page
// unchanged.
std::string UpperCaseText(const std::string& text) {
  std::string upper = text;
  const int codePage = os::SystemCodePage();
  for (size_t i = 0; i < upper.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(upper[i]);
    if (os::IsLeadByte(c, codePage) && i + 1 < upper.size()) {
      ++i;  // the trail byte may look like a letter; it is not one
      continue;
    }
    if (c >= 'a' && c <= 'z') upper[i] = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// ---- The row sequence: blocks of rows with the index of each block's first row. ----

class TZelRowStore::Sequence {
 public:
  int Size() const { return size_; }

  TZelRow& At(int index) {
    const auto [block, offset] = Locate(index);
    return *blocks_[block][offset];
  }

  void Insert(int index, std::unique_ptr<TZelRow> row) {
    if (blocks_.empty()) blocks_.emplace_back();
    size_t block = blocks_.size() - 1;
    size_t offset = blocks_[block].size();
    // An index at or past the size appends to the last block; Locate would throw for it.
    if (index < size_) std::tie(block, offset) = Locate(index);
    auto& rows = blocks_[block];
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(offset), std::move(row));
    ++size_;
    // A block grown past 2 * kBlock rows splits into its first kBlock rows and a new block after
    // it holding the rest, so 1025 rows become 512 and 513.
    if (rows.size() > 2 * kBlock) {
      std::vector<std::unique_ptr<TZelRow>> tail(std::make_move_iterator(rows.begin() + kBlock),
                                                 std::make_move_iterator(rows.end()));
      rows.resize(kBlock);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(tail));
    }
    // Every later block now starts one row further on, so the start table is rebuilt on next use.
    starts_valid_ = false;
  }

  std::unique_ptr<TZelRow> Remove(int index) {
    const auto [block, offset] = Locate(index);
    auto& rows = blocks_[block];
    std::unique_ptr<TZelRow> row = std::move(rows[offset]);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(offset));
    // Empty blocks are dropped so PartitionPoint can read any block's last row.
    if (rows.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    --size_;
    starts_valid_ = false;
    return row;
  }

  void Clear() {
    blocks_.clear();
    size_ = 0;
    starts_valid_ = false;
  }

  // All rows in order, taken out of the sequence.
  std::vector<std::unique_ptr<TZelRow>> TakeAll() {
    std::vector<std::unique_ptr<TZelRow>> all;
    all.reserve(static_cast<size_t>(size_));
    for (auto& rows : blocks_)
      for (auto& row : rows) all.push_back(std::move(row));
    Clear();
    return all;
  }

  void PutAll(std::vector<std::unique_ptr<TZelRow>> all) {
    Clear();
    // Refills in blocks of kBlock rows, the last one shorter: 1100 rows give blocks of 512, 512
    // and 76.
    for (size_t at = 0; at < all.size(); at += kBlock) {
      const size_t end = std::min(all.size(), at + kBlock);
      blocks_.emplace_back(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(at)),
                           std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    size_ = static_cast<int>(all.size());
  }

  // The first index whose row is not less than... the position the predicate `before(row)`
  // (true for the rows that go before) splits the sequence at; the rows must be partitioned.
  template <class Before>
  int PartitionPoint(Before before) {
    // Whole blocks first, then within the block.
    size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      // A block whose last row goes before holds no split, so the search moves right; otherwise
      // the split lies in this block or an earlier one.
      if (before(*blocks_[mid].back())) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // Every row goes before, so the split is past the end.
    if (lo == blocks_.size()) return size_;
    Starts();
    const auto& rows = blocks_[lo];
    const auto it = std::partition_point(
        rows.begin(), rows.end(), [&](const std::unique_ptr<TZelRow>& r) { return before(*r); });
    return starts_[lo] + static_cast<int>(it - rows.begin());
  }

 private:
  void Starts() {
    if (starts_valid_) return;
    starts_.resize(blocks_.size());
    int at = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      starts_[i] = at;
      at += static_cast<int>(blocks_[i].size());
    }
    starts_valid_ = true;
  }

  std::pair<size_t, size_t> Locate(int index) {
    if (index < 0 || index >= size_) throw std::out_of_range("row index out of range");
    Starts();
    // Finds the last block starting at or before index: with starts 0, 512, 1025, index 600 gives
    // block 1, offset 88.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
    const size_t block = static_cast<size_t>(it - starts_.begin()) - 1;
    return {block, static_cast<size_t>(index - starts_[block])};
  }

  std::vector<std::vector<std::unique_ptr<TZelRow>>> blocks_;
  std::vector<int> starts_;
  bool starts_valid_ = false;
  int size_ = 0;
};

// ---- TZelRowStore ----

TZelRowStore::TZelRowStore()
    : rows_(std::make_unique<Sequence>()), collator_(toolkit::Collator::System()) {}

TZelRowStore::~TZelRowStore() = default;

// Collation keys are computed on first use per column and cached in the row; a column the row
// lacks gets a shared empty key.
const toolkit::CollationKey& TZelRowStore::Key(const TZelRow& row, int column) const {
  static const toolkit::CollationKey empty;
  if (column < 0 || column >= static_cast<int>(row.Cells.size())) return empty;
  if (row.keys_.size() != row.Cells.size()) {
    row.keys_.resize(row.Cells.size());
    row.keyed_.resize(row.Cells.size(), false);
  }
  if (!row.keyed_[static_cast<size_t>(column)]) {
    row.keys_[static_cast<size_t>(column)] = collator_.Key(row.Cells[static_cast<size_t>(column)]);
    row.keyed_[static_cast<size_t>(column)] = true;
  }
  return row.keys_[static_cast<size_t>(column)];
}

int TZelRowStore::Compare(const TZelRow& a, const TZelRow& b) const {
  // Ties on the sort column fall back to columns 0 and 1, each used once: column 2 compares 2, 0,
  // 1; column 0 compares 0, 1; column 1 compares 1, 0.
  int columns[3] = {sort_column_, 0, 1};
  int n = 3;
  if (sort_column_ == 0) {
    columns[1] = 1;
    n = 2;
  } else if (sort_column_ == 1) {
    columns[1] = 0;
    n = 2;
  }
  for (int i = 0; i < n; ++i) {
    const int result = collator_.Compare(Key(a, columns[i]), Key(b, columns[i]));
    // Descending order negates every step, tie-breakers included.
    if (result != 0) return ascending_ ? result : -result;
  }
  return 0;
}

bool TZelRowStore::Less(const TZelRow& a, const TZelRow& b) const {
  const int result = Compare(a, b);
  // Rows that Compare calls equal are told apart by rank, which Sort and InsertRow give out rising
  // along the sequence, so IndexOf can binary-search with this order.
  return result < 0 || (result == 0 && a.rank_ < b.rank_);
}

void TZelRowStore::SetKeepSorted(bool on) {
  if (on == keep_sorted_) return;
  keep_sorted_ = on;
  if (on) {
    Sort();
  } else {
    // Outside keep-sorted mode the ranks follow the rows' places.
    for (int i = 0; i < count_; ++i) rows_->At(i).rank_ = i;
    next_rank_ = count_;
  }
}

void TZelRowStore::SetSortOrder(int column, bool ascending) {
  if (column < 0) column = 0;
  // A negative column counts as column 0; an unchanged order does nothing.
  if (column == sort_column_ && ascending == ascending_) return;
  sort_column_ = column;
  ascending_ = ascending;
  if (keep_sorted_) Sort();
}

void TZelRowStore::Sort() {
  std::vector<std::unique_ptr<TZelRow>> all = rows_->TakeAll();
  // A stable sort keeps equal rows in their current order, and their ranks are then renumbered to
  // the new places.
  std::stable_sort(all.begin(), all.end(),
                   [this](const std::unique_ptr<TZelRow>& a, const std::unique_ptr<TZelRow>& b) {
                     return Compare(*a, *b) < 0;
                   });
  for (size_t i = 0; i < all.size(); ++i) all[i]->rank_ = static_cast<long long>(i);
  next_rank_ = static_cast<long long>(all.size());
  rows_->PutAll(std::move(all));
  // Every row may have new neighbours, so duplicate checking must scan all of them again, and the
  // view reloads.
  clean_ = false;
  added_ = -1;
  NoteReset();
}

const TZelRow& TZelRowStore::Row(int index) const {
  return rows_->At(index);
}

TZelRow& TZelRowStore::Row(int index) {
  return rows_->At(index);
}

int TZelRowStore::IndexOf(const TZelRow* row) const {
  if (!row || count_ == 0) return -1;
  int index;
  if (keep_sorted_) {
    index = rows_->PartitionPoint([&](const TZelRow& r) { return Less(r, *row); });
  } else {
    index = rows_->PartitionPoint([&](const TZelRow& r) { return r.rank_ < row->rank_; });
  }
  // The search only finds where the row would be; comparing addresses returns -1 for a row that is
  // not stored here.
  return index < count_ && &rows_->At(index) == row ? index : -1;
}

int TZelRowStore::InsertRow(std::unique_ptr<TZelRow> row) {
  row->rank_ = next_rank_++;
  int index = count_;
  if (keep_sorted_) {
    const TZelRow& added = *row;
    // After every row that does not sort after the new one.
    index = rows_->PartitionPoint([&](const TZelRow& r) { return Compare(r, added) <= 0; });
  }
  // Counted while `row` still owns the row; after the move below it is null.
  CountCells(*row, +1);
  rows_->Insert(index, std::move(row));
  ++count_;
  NoteInsert(index);
  return index;
}

int TZelRowStore::Add(std::vector<std::string> cells) {
  // Every row needs a caption cell, so a row without cells is refused.
  if (cells.empty()) throw std::invalid_argument("a row needs at least one cell");
  auto row = std::make_unique<TZelRow>();
  row->Cells = std::move(cells);
  const int index = InsertRow(std::move(row));
  // One added row can be checked against its neighbours; a second one before the check cannot.
  if (added_ >= 0) clean_ = false;
  added_ = index;
  return index;
}

void TZelRowStore::RemoveAt(int index, bool log) {
  std::unique_ptr<TZelRow> row = rows_->Remove(index);
  --count_;
  CountCells(*row, -1);
  auto& changed = changes_.Changed;
  // A removed row leaves Changed and goes to Removed, which keeps it alive until TakeChanges.
  changed.erase(std::remove(changed.begin(), changed.end(), row.get()), changed.end());
  changes_.Removed.push_back(std::move(row));
  if (log) NoteRemove(index);
}

void TZelRowStore::Remove(int index) {
  RemoveAt(index, true);
  // The rows on either side are neighbours now.
  clean_ = false;
  added_ = -1;
}

void TZelRowStore::Clear() {
  // Rows go to Removed rather than being freed, so they stay alive until TakeChanges.
  for (auto& row : rows_->TakeAll()) changes_.Removed.push_back(std::move(row));
  count_ = 0;
  lengths_.clear();
  sub_counts_.clear();
  next_rank_ = 0;
  clean_ = true;
  added_ = -1;
  NoteReset();
  // Changed is emptied because all its rows are now in Removed; the reset already makes the view
  // reload everything.
  changes_.Changed.clear();
}

void TZelRowStore::Assign(std::vector<std::vector<std::string>> rows) {
  std::vector<std::unique_ptr<TZelRow>> made;
  made.reserve(rows.size());
  for (auto& cells : rows) {
    auto row = std::make_unique<TZelRow>();
    row->Cells = std::move(cells);
    made.push_back(std::move(row));
  }
  AssignRows(std::move(made));
}

void TZelRowStore::AssignRows(std::vector<std::unique_ptr<TZelRow>> rows) {
  Clear();
  const bool sorted = keep_sorted_;
  // Sorting is off during the fill so each row is appended instead of searched into place; the
  // whole list is then sorted once.
  keep_sorted_ = false;
  for (auto& row : rows) {
    // A row without cells gets one empty caption cell instead of being refused as in Add.
    if (row->Cells.empty()) row->Cells.emplace_back();
    InsertRow(std::move(row));
  }
  keep_sorted_ = sorted;
  if (keep_sorted_) Sort();
  // Fewer than two rows have no neighbours to compare, so the list counts as free of duplicates.
  clean_ = count_ < 2;
  added_ = -1;
  NoteReset();
}

void TZelRowStore::SetCells(int index, std::vector<std::string> cells) {
  if (cells.empty()) cells.emplace_back();
  TZelRow& row = rows_->At(index);
  CountCells(row, -1);
  // Both [0] reads rely on rows holding at least one cell, which Add, AssignRows and the padding
  // above ensure.
  const bool captionChanged = row.Cells[0] != cells[0];
  row.Cells = std::move(cells);
  // Cached keys belong to the old cells and are dropped.
  row.keys_.clear();
  row.keyed_.clear();
  CountCells(row, +1);
  changes_.Changed.push_back(&row);
  if (captionChanged) {
    clean_ = false;
    added_ = -1;
  }
  // In sorted mode any edit re-sorts the whole list, which also logs a reset.
  if (keep_sorted_) Sort();
}

int TZelRowStore::MaxSubItems() const {
  // sub_counts_ is ordered by width, so its last key is the widest row's count.
  return sub_counts_.empty() ? 0 : sub_counts_.rbegin()->first;
}

void TZelRowStore::PadSubItems() {
  // With one distinct width or none, no row is narrower than the widest.
  if (sub_counts_.size() <= 1) return;
  const int target = MaxSubItems();
  const auto pad = [&](TZelRow& row) {
    if (row.SubItemCount() >= target) return;
    CountCells(row, -1);
    row.Cells.resize(static_cast<size_t>(target) + 1);
    // A row with cached keys gets slots for the new cells, marked as not yet computed.
    if (!row.keys_.empty()) {
      row.keys_.resize(row.Cells.size());
      row.keyed_.resize(row.Cells.size(), false);
    }
    CountCells(row, +1);
    changes_.Changed.push_back(&row);
  };
  // Usually only the row just added is short: pad it alone.
  if (added_ >= 0 && added_ < count_ && sub_counts_.size() == 2 &&
      sub_counts_.begin()->second == 1 &&
      rows_->At(added_).SubItemCount() == sub_counts_.begin()->first) {
    pad(rows_->At(added_));
  } else {
    for (int i = 0; i < count_; ++i) pad(rows_->At(i));
  }
  // Many padded rows are cheaper to redraw with one reset than one by one.
  if (changes_.Changed.size() > kMaxSteps) NoteReset();
}

bool TZelRowStore::SameCaption(const TZelRow& a, const TZelRow& b, TCheckDuplicate mode) const {
  if (mode == cd_CaseInsensitive) return UpperCaseText(a.Caption()) == UpperCaseText(b.Caption());
  return a.Caption() == b.Caption();
}

void TZelRowStore::RemoveDuplicates(TCheckDuplicate mode) {
  if (mode == cd_None) return;
  // A list without equal neighbours ignoring case has none byte for byte either.
  const bool cleanForMode = clean_ && (clean_mode_ == mode || clean_mode_ == cd_CaseInsensitive);
  // clean_ means no two neighbouring rows have equal captions under clean_mode_.
  if (cleanForMode) {
    if (added_ >= 0 && added_ < count_) {
      // Only the new row's neighbours: first the pair after it, then the pair before, as the
      // pass from the last row down meets them.
      const int p = added_;
      if (p + 1 < count_ && SameCaption(rows_->At(p), rows_->At(p + 1), mode))
        RemoveAt(p + 1, true);
      // Of two equal neighbours the later row goes, here the added row itself.
      if (p > 0 && SameCaption(rows_->At(p - 1), rows_->At(p), mode)) RemoveAt(p, true);
    }
  } else {
    // Walking down from the end leaves indices below i unchanged after a removal, so a run of
    // equal captions shrinks to its first row.
    for (int i = count_ - 1; i >= 1; --i) {
      if (SameCaption(rows_->At(i), rows_->At(i - 1), mode)) RemoveAt(i, true);
    }
  }
  clean_ = true;
  clean_mode_ = mode;
  added_ = -1;
}

int TZelRowStore::MaxLength(int column) const {
  if (column < 0 || column >= static_cast<int>(lengths_.size()) || lengths_[column].empty()) {
    return 0;
  }
  // lengths_[column] maps a byte length to how many rows have it in that column, so the last key
  // is the longest.
  return lengths_[column].rbegin()->first;
}

void TZelRowStore::CountCells(const TZelRow& row, int delta) {
  // lengths_ only grows; a column no row still uses keeps an empty map, which MaxLength reads as
  // 0.
  if (lengths_.size() < row.Cells.size()) lengths_.resize(row.Cells.size());
  for (size_t c = 0; c < row.Cells.size(); ++c) {
    auto& counts = lengths_[c];
    const int length = static_cast<int>(row.Cells[c].size());
    // Counts that drop to zero are erased so the largest key is one some row still has.
    if ((counts[length] += delta) <= 0) counts.erase(length);
  }
  if ((sub_counts_[row.SubItemCount()] += delta) <= 0) sub_counts_.erase(row.SubItemCount());
}

void TZelRowStore::NoteInsert(int index) {
  // After a reset the view reloads everything, so further steps are not kept.
  if (changes_.Reset) return;
  changes_.Steps.push_back({true, index});
  // The 65th step turns the log into a single reset.
  if (changes_.Steps.size() > kMaxSteps) NoteReset();
}

void TZelRowStore::NoteRemove(int index) {
  if (changes_.Reset) return;
  changes_.Steps.push_back({false, index});
  if (changes_.Steps.size() > kMaxSteps) NoteReset();
}

void TZelRowStore::NoteReset() {
  changes_.Reset = true;
  changes_.Steps.clear();
}

TZelRowChanges TZelRowStore::TakeChanges() {
  // changes_ is emptied after the move so a new log starts with no reset and no steps; removed
  // rows are freed when the caller drops the result.
  TZelRowChanges taken = std::move(changes_);
  changes_ = {};
  return taken;
}
