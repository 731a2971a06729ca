// The console, the dialogs and the text window as scripts use them, and the text
// files behind TextOpen and TextSave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "script/host/text_files.h"
#include "script/host_fixture.h"

namespace qm::script {
namespace {

using Lines = std::vector<std::string>;
using testing::HostTest;

// Reads the whole file in binary mode, so line ends come back exactly as stored. A file that
// cannot be opened yields an empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes unchanged in binary mode, so "\r\n" and a lone "\r" reach the file as given.
// The temporary stream is flushed and closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Writeln('') makes an empty line of its own.
TEST_F(HostTest, ConsoleLinesAndClear) {
  Run("Writeln('a'); Writeln(''); Writeln('b');");
  EXPECT_EQ(windows().console.lines, (Lines{"a", "", "b"}));
  // Clr removes every line written before it, including the lines from the earlier run, so only
  // the line written after it remains.
  Run("Writeln('gone'); Clr; Writeln('kept');");
  EXPECT_EQ(windows().console.lines, (Lines{"kept"}));
}

TEST_F(HostTest, DialogsWithOkAndCancel) {
  // The fakes answer dialogs in order, and nullopt stands for Cancel. The first readln gets
  // "typed". The second is cancelled and leaves s empty, not 'old'. The first InputBox is
  // cancelled and gives its default 'Bob'; the second gives "Ann". The first InputQuery is
  // cancelled, so it returns False and v stays 'keep'; the second returns True and sets v to
  // 'new'. Confirm answers true, then false.
  dialogs.texts = {"typed", std::nullopt, std::nullopt, "Ann", std::nullopt, "new"};
  dialogs.confirms = {true, false};
  const Lines messages = Run(R"(s := 'old'; readln(s); Writeln(s);
  s := 'old'; readln(s); Writeln('[' + s + ']');
  Writeln(InputBox('Title', 'Name', 'Bob'));
  Writeln(InputBox('Title', 'Name', 'Bob'));
  v := 'keep';
  Writeln(BoolToStr(InputQuery('Cap', 'Prompt', v)) + ' ' + v);
  Writeln(BoolToStr(InputQuery('Cap', 'Prompt', v)) + ' ' + v);
  Writeln(BoolToStr(Confirm('Caption', 'Text')));
  Writeln(BoolToStr(Confirm('Caption', 'Text')));
  ShowMessage('hello');)",
                             "var s, v: string;\n");
  // ShowMessage does not end the run: the last message is still the normal completion.
  EXPECT_EQ(messages.back(), "Execution Complete");
  // The console lines are compared joined with '|', one entry per Writeln, in the order traced
  // above.
  EXPECT_EQ(Console(), "typed|[]|Bob|Ann|False keep|True new|True|False");
  // Each dialog records its caption, prompt and default joined by '|'. readln asks with caption
  // "Script" and an empty prompt and default, so the variable's old value is never offered.
  // Confirm and ShowMessage entries carry their own prefix.
  EXPECT_EQ(dialogs.asked, (Lines{"Script||", "Script||", "Title|Name|Bob", "Title|Name|Bob",
                                  "Cap|Prompt|keep", "Cap|Prompt|keep", "confirm Caption|Text",
                                  "confirm Caption|Text", "message hello"}));
}

// The text window's caption, lines and visibility live in the host's windows and persist from one
// Run to the next.
TEST_F(HostTest, TextWindowCaptionsLinesAndVisibilitySurviveTheRun) {
  auto& text = windows().text;
  // An empty caption passed to TextEdit becomes "Text", while TextSetCaption('') below really
  // leaves the caption empty.
  Run("TextEdit('');");
  EXPECT_EQ(text.caption, "Text");
  Run("TextEdit('Notes'); TextWriteln('one'); TextWriteln(''); TextShow;");
  EXPECT_EQ(text.caption, "Notes");
  EXPECT_EQ(text.lines, (Lines{"one", ""}));
  EXPECT_TRUE(text.visible);
  Run("TextSetCaption(''); TextWriteln('two'); TextHide;");
  EXPECT_EQ(text.caption, "");
  // Lines from the earlier run are kept; TextWriteln appends.
  EXPECT_EQ(text.lines, (Lines{"one", "", "two"}));
  EXPECT_FALSE(text.visible);
  Run("TextClr;");
  EXPECT_TRUE(text.lines.empty());
}

TEST_F(HostTest, TextEditOnAShownWindowIsARuntimeError) {
  const Lines messages = Run("TextShow;\nTextEdit('x');\nWriteln('not reached');");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].rfind("Runtime Error: Cannot make a visible window modal at [4:1]", 0), 0u)
      << messages[1];
  EXPECT_EQ(Console(), "");
}

TEST_F(HostTest, TextOpenReadsEveryKindOfLineEnd) {
  // A CRLF, a lone LF, a lone CR and a final line with no end each make a line. The old contents
  // are replaced, not appended to.
  WriteFile(dir.File("in.txt"), "crlf\r\nlf\ncr\rlast");
  windows().text.lines = {"old"};
  Run("TextOpen('" + dir.File("in.txt") + "');");
  EXPECT_EQ(windows().text.lines, (Lines{"crlf", "lf", "cr", "last"}));
}

TEST_F(HostTest, TextOpenOfAMissingFileEmptiesTheWindowAndGoesOn) {
  windows().text.lines = {"old"};
  // A missing file is not a runtime error. The host reports it with the script line and the whole
  // statement, empties the window, and the run goes on to print "on".
  const std::string statement = "TextOpen('" + dir.File("none.txt") + "'); Writeln('on');";
  const Lines messages = Run(statement);
  EXPECT_EQ(messages, (Lines{"Compilation Successful", "File Not Found In Line 3: " + statement,
                             "Execution Complete"}));
  EXPECT_TRUE(windows().text.lines.empty());
  EXPECT_EQ(Console(), "on");
}

TEST_F(HostTest, TextOpenOfAnUnreadableFileFailsTheRunAndKeepsTheLines) {
  // A directory exists but cannot be read as a text file. That fails the whole run with a runtime
  // error before the window is touched, so "old" survives.
  std::filesystem::create_directory(dir.File("folder"));
  windows().text.lines = {"old"};
  const Lines messages = Run("TextOpen('" + dir.File("folder") + "');");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].rfind("Runtime Error: Cannot open file", 0), 0u) << messages[1];
  EXPECT_EQ(windows().text.lines, (Lines{"old"}));
}

// Every line, the last one included, ends in CRLF, so a single empty line is saved as "\r\n".
TEST_F(HostTest, TextSaveWritesCrLfLinesOrDeletesTheFileWhenEmpty) {
  const std::string file = dir.File("out.txt");
  const std::string save = "TextSave('" + file + "');";
  Run("TextWriteln('a'); TextWriteln(''); TextWriteln('b'); " + save);
  EXPECT_EQ(ReadFile(file), "a\r\n\r\nb\r\n");

  Run("TextClr; TextWriteln(''); " + save);
  EXPECT_EQ(ReadFile(file), "\r\n");

  // No text at all: the file goes and none is made.
  Run("TextClr; " + save);
  // Saving an empty window deletes the existing file.
  EXPECT_FALSE(std::filesystem::exists(file));
  Run(save);
  // With no file there, saving an empty window creates nothing.
  EXPECT_FALSE(std::filesystem::exists(file));
  // A directory of that name is not deleted.
  std::filesystem::create_directory(file);
  // Two messages mean the run failed on the directory rather than completing, and the directory is
  // left in place.
  EXPECT_EQ(Run(save).size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(HostTest, TextSaveFailureIsAnErrorLineAndKeepsTheOldFile) {
  const std::string bad = "TextSave('" + dir.File("no/such/dir/out.txt") + "'); Writeln('on');";
  const Lines messages = Run("TextWriteln('x'); " + bad);
  EXPECT_EQ(messages,
            (Lines{"Compilation Successful",
                   "Error Saving File In Line 3: TextWriteln('x'); " + bad, "Execution Complete"}));
  EXPECT_EQ(Console(), "on");
}

// CRLF is one line end but "\n\r" is two. A trailing line end adds no empty line, and empty input
// gives no lines. For example, "a\n\rb" splits into "a", "" and "b". Embedded NUL bytes stay
// inside the line.
TEST(TextFiles, SplitAtEveryLineEnd) {
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"\r", {""}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb\n", {"a", "", "b"}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  // The input text is printed when a case fails.
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitTextLines(text), lines) << text;
}

// The limit is inclusive: 2000 bytes read under a limit of 2000 and throw UserError under 1999. A
// missing file, a device with no end and a directory throw UserError too.
TEST(TextFiles, ReaderRefusesWhatIsNoSmallRegularFile) {
  ::qm::testing::TempDir dir;
  WriteFile(dir.File("big.txt"), std::string(2000, 'x'));
  EXPECT_EQ(ReadTextFile(dir.File("big.txt"), 2000).size(), 2000u);
  EXPECT_THROW(ReadTextFile(dir.File("big.txt"), 1999), UserError);
  EXPECT_THROW(ReadTextFile(dir.File("missing.txt")), UserError);
  EXPECT_THROW(ReadTextFile("/dev/zero"), UserError);
  EXPECT_THROW(ReadTextFile(dir.Path()), UserError);
}

}  // namespace
}  // namespace qm::script
