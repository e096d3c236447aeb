// Untyped and text-file access through DOS.
#include "editor/services/dos_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

class DosFileTest : public ServicesTest {};

TEST_F(DosFileTest, BlockReadSeekAndPositions) {
  std::string content;
  // The pattern repeats every 26 bytes, so a read from a wrong offset shows up unless it is off by
  // a multiple of 26. Offset 5000, for example, must hold 'I', since 5000 % 26 is 8.
  for (int i = 0; i < 10000; ++i) content += char('A' + i % 26);  // larger than the buffer
  drives.put("C/DATA.BIN", content);
  Run([&](Services& svc) {
    DosFile f;
    ASSERT_TRUE(OpenFile(svc, f, "C:\\DATA.BIN"));
    EXPECT_EQ(FileSize(svc, f), 10000);
    std::vector<char> buf(10000);
    EXPECT_EQ(BlockRead(svc, f, buf.data(), 246), 246);
    EXPECT_EQ(std::string(buf.data(), 246), content.substr(0, 246));
    EXPECT_EQ(FilePos(svc, f), 246);
    // The read before this has already filled the buffer from the start of the file. The next read
    // must come from 5000 and not from those buffered bytes.
    Seek(svc, f, 5000);
    EXPECT_EQ(FilePos(svc, f), 5000);
    EXPECT_EQ(BlockRead(svc, f, buf.data(), 9000), 5000);  // to the end only
    EXPECT_EQ(std::string(buf.data(), 5000), content.substr(5000));
    EXPECT_EQ(FilePos(svc, f), 10000);  // the read moved it on from the seek's position
    EXPECT_EQ(BlockRead(svc, f, buf.data(), 10), 0);
    EXPECT_EQ(BlockRead(svc, f, buf.data(), 0), 0);
    CloseFile(svc, f);
    EXPECT_FALSE(f.IsOpen);
    EXPECT_EQ(BlockRead(svc, f, buf.data(), 10), 0);  // closed
    EXPECT_EQ(FilePos(svc, f), -1);
  });
}

TEST_F(DosFileTest, OpenFailsForMissingFilesAndDirectories) {
  drives.dir("C/DIR");
  Run([](Services& svc) {
    // One DosFile is used for all the attempts, so a failed open must leave it closed and ready
    // for another.
    DosFile f;
    EXPECT_FALSE(OpenFile(svc, f, "C:\\MISSING.TXT"));
    EXPECT_FALSE(OpenFile(svc, f, "C:\\DIR"));
    EXPECT_FALSE(OpenFile(svc, f, ""));
    EXPECT_FALSE(f.IsOpen);
  });
}

TEST_F(DosFileTest, CreateWriteAndErase) {
  Run([](Services& svc) {
    DosFile f;
    ASSERT_TRUE(CreateFile(svc, f, "C:\\OUT.BAT"));
    WriteTextLine(svc, f, "@echo off");
    WriteTextStr(svc, f, "x");
    // 255 characters is the most a ShortStr holds. The line end therefore has to be written
    // separately, because appending it to the string would lose it.
    WriteTextLine(svc, f, ShortStr(std::string(255, 'y')));
    CloseFile(svc, f);
  });
  EXPECT_EQ(drives.read("C/OUT.BAT"), "@echo off\r\nx" + std::string(255, 'y') + "\r\n");
  Run([](Services& svc) {
    EXPECT_TRUE(EraseFile(svc, "C:\\OUT.BAT"));
    EXPECT_FALSE(EraseFile(svc, "C:\\OUT.BAT"));
  });
  EXPECT_FALSE(fs::exists(drives.drive('C') / "OUT.BAT"));
}

TEST_F(DosFileTest, AppendWritesAfterTheLastByteOfAnExistingFileOnly) {
  drives.put("C/LIST.TXT", "one\r\n");
  // The second append reuses the closed DosFile on a name that does not exist. It must fail
  // without creating the file, which the host directory confirms afterwards.
  Run([](Services& svc) {
    DosFile f;
    ASSERT_TRUE(AppendFile(svc, f, "C:\\LIST.TXT"));
    WriteTextLine(svc, f, "two");
    CloseFile(svc, f);
    EXPECT_FALSE(AppendFile(svc, f, "C:\\NEW.TXT"));
    EXPECT_FALSE(f.IsOpen);
  });
  EXPECT_EQ(drives.read("C/LIST.TXT"), "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(drives.drive('C') / "NEW.TXT"));
}

// CR LF counts as one line end, so no empty line follows "one", while the blank line after "four"
// is kept. Of the 300 L's the first 255 are returned and the other 45 are dropped, not handed out
// as a further line. Ctrl-Z ends the file right after "last".
TEST_F(DosFileTest, ReadTextLineEndsLinesAtCrLfCrOrLfAndTheFileAtCtrlZ) {
  std::string longLine(300, 'L');
  drives.put("C/HINT.DAT", "one\r\ntwo\nthree\rfour\r\n\r\n" + longLine + "\nlast\x1Ahidden");
  Run([&](Services& svc) {
    DosFile f;
    ASSERT_TRUE(OpenFile(svc, f, "C:\\HINT.DAT"));
    std::vector<std::string> lines;
    ShortStr line;
    while (ReadTextLine(svc, f, line)) lines.push_back(line.str());
    // The read that fails at the end also clears the line, so no caller sees the previous text
    // again.
    EXPECT_EQ(line.str(), "");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", std::string(255, 'L'), "last"}));
    CloseFile(svc, f);
  });
}

// The last line counts even without a line end: "b" is returned first and only the next call
// reports the end. An empty file fails on the first read.
TEST_F(DosFileTest, ReadTextLineWithoutALastTerminatorAndOnAnEmptyFile) {
  drives.put("C/A.TXT", "a\r\nb");
  drives.put("C/EMPTY.TXT", "");
  Run([](Services& svc) {
    DosFile f;
    ShortStr line;
    ASSERT_TRUE(OpenFile(svc, f, "C:\\A.TXT"));
    EXPECT_TRUE(ReadTextLine(svc, f, line));
    EXPECT_EQ(line.str(), "a");
    EXPECT_TRUE(ReadTextLine(svc, f, line));
    EXPECT_EQ(line.str(), "b");
    EXPECT_FALSE(ReadTextLine(svc, f, line));
    CloseFile(svc, f);
    ASSERT_TRUE(OpenFile(svc, f, "C:\\EMPTY.TXT"));
    EXPECT_FALSE(ReadTextLine(svc, f, line));
    CloseFile(svc, f);
  });
}

}  // namespace
}  // namespace kavelo::testing
