// File dialog settings: the 92-byte block, the 23 properties, limits on writes.
#include "fixture.h"

namespace testing_rt {
namespace {

// Property indices of the fifteen words and the seven texts, in block order.
constexpr int32_t kWordIndices[15] = {8, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 28, 29};
// Together the two tables cover each index from 8 to 29 exactly once. The fixture subtracts 8
// before calling the unit, which counts its own properties from zero.
constexpr int32_t kTextIndices[7] = {9, 10, 11, 13, 14, 25, 27};

class FileDialogTest : public CoreTest {};

TEST_F(FileDialogTest, EmptyBlockKeepsTheDefaults) {
  auto dialog = Create(kFileDialog);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->widget(), nullptr);
  // The three ones fall on indices 16, 17 and 18.
  const int32_t defaults[15] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadInt(*dialog, kWordIndices[i]), defaults[i]) << kWordIndices[i];
  for (int32_t index : kTextIndices) EXPECT_EQ(ReadText(*dialog, index), kNull) << index;
}

// Every field gets a value of its own, 100 to 114 and t0 to t6, so two swapped fields cannot pass
// unnoticed.
BlockWriter StoredBlock() {
  BlockWriter b;
  b.Word(1);
  for (uint32_t i = 0; i < 15; ++i) b.Word(100 + i);
  for (int i = 0; i < 7; ++i) b.Text(std::string("t") + static_cast<char>('0' + i));
  return b;
}

TEST_F(FileDialogTest, EveryFieldOfTheBlockIsItsProperty) {
  auto dialog = Create(kFileDialog, StoredBlock().bytes);
  ASSERT_TRUE(dialog);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadInt(*dialog, kWordIndices[i]), 100 + i);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(ReadText(*dialog, kTextIndices[i]), std::string("t") + static_cast<char>('0' + i));
  // Each text read hands out a copy that the fixture releases; none may remain.
  EXPECT_EQ(runtime.live_texts(), 0u);
}

TEST_F(FileDialogTest, TheProgramsStoredBlockIs92Bytes) {
  BlockWriter b;
  b.Word(1);
  for (uint32_t v : {0u, 0u, 0u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) b.Word(v);
  for (int i = 0; i < 7; ++i) b.Text("");
  // Sixteen words give 64 bytes and seven empty texts add a 4-byte length each, 28 more.
  ASSERT_EQ(b.bytes.size(), 92u);
  EXPECT_TRUE(Create(kFileDialog, b.bytes));
  std::vector<uint8_t> cut = b.bytes;
  cut.pop_back();
  EXPECT_FALSE(Create(kFileDialog, cut));
  // Changes the low byte of the version word alone; the length stays valid, so the refusal comes
  // from the version.
  b.bytes[0] = 2;
  EXPECT_FALSE(Create(kFileDialog, b.bytes));
  b.bytes[0] = 1;
  b.Word(5);
  EXPECT_TRUE(Create(kFileDialog, b.bytes)) << "bytes left over are ignored";
}

// Index 8 is held between 0 and 3, so 9 reads back as 3. Index 12 shows only a lower bound of 0,
// and index 29 keeps even a negative value.
TEST_F(FileDialogTest, WritesAreStoredKindAndFilterIndexHeldInRange) {
  auto dialog = Create(kFileDialog);
  struct Row {
    int32_t index, written, read;
  } rows[] = {{8, -1, 0}, {8, 9, 3}, {8, 2, 2}, {12, -5, 0}, {12, 4, 4}, {16, 0, 0}, {29, -7, -7}};
  for (const Row& row : rows) {
    WriteInt(*dialog, row.index, row.written);
    EXPECT_EQ(ReadInt(*dialog, row.index), row.read) << row.index << " " << row.written;
  }
  const std::string name = Utf8ToGbk("/音乐/歌.mp3");
  WriteText(*dialog, 10, name.c_str());
  EXPECT_EQ(ReadText(*dialog, 10), name);
  WriteText(*dialog, 10, nullptr);
  EXPECT_EQ(ReadText(*dialog, 10), kNull);
  uint64_t value = 0;
  // Indices 30 and 7 lie just outside the valid range on either side, and the unit must refuse
  // both.
  EXPECT_FALSE(dialog->ReadProperty(30 - 8, rt::kWholeValue, value));
  EXPECT_FALSE(dialog->WriteProperty(-1, rt::kWholeValue, 0));
}

}  // namespace
}  // namespace testing_rt
