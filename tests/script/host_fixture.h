#pragma once
// A script host on a small session (a one-level map, five tiles, a fixed random
// seed, a scratch program directory) with its windows in memory, and dialogs that
// answer from a queue.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_source.h"
#include "script/host/headless_windows.h"
#include "script/host/script_host.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm::script::testing {

// Answers the script's dialogs from queues; an empty queue answers Cancel.
class QueuedDialogs : public ScriptDialogs, public TileChooser {
 public:
  std::deque<std::optional<std::string>> texts;
  std::deque<bool> confirms;
  std::deque<int> tiles;
  std::vector<std::string> asked;  // "caption|prompt|initial", "confirm caption|text", ...

  void ShowMessage(const std::string& text) override { asked.push_back("message " + text); }
  bool Confirm(const std::string& caption, const std::string& text) override {
    asked.push_back("confirm " + caption + "|" + text);
    if (confirms.empty()) return false;
    const bool answer = confirms.front();
    confirms.pop_front();
    return answer;
  }
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override {
    asked.push_back(caption + "|" + prompt + "|" + initial);
    if (texts.empty()) return std::nullopt;
    auto answer = texts.front();
    texts.pop_front();
    return answer;
  }
  int ChooseTile(const std::string& caption) override {
    asked.push_back("tiles " + caption);
    if (tiles.empty()) return 0;
    const int answer = tiles.front();
    tiles.pop_front();
    return answer;
  }
};

inline constexpr int kFixtureTiles = 5;

inline void FillTileset(Tileset& tileset, int count) {
  tileset.Clear();
  for (int n = 0; n < count; ++n)
    tileset.AddTile(PngImage::Blank(PngColorType::RGB, 4, 4), TTileProperties());
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    FillTileset(tileset, kFixtureTiles);
    ScriptWindows windows;
    windows.dialogs = &dialogs;
    windows.tiles = &dialogs;
    host.Attach(windows);
  }

  // Compiles and runs a whole program; the message list afterwards.
  std::vector<std::string> RunProgram(const std::string& source) {
    if (host.CompileScript(source)) host.ExecuteScript();
    return windows().messages.lines;
  }
  // Runs the statements as the body of a program.
  std::vector<std::string> Run(const std::string& body, const std::string& declarations = "") {
    return RunProgram("program Test;\n" + declarations + "begin\n" + body + "\nend.\n");
  }
  // The console's lines, joined by "|".
  std::string Console() {
    std::string joined;
    for (const auto& line : windows().console.lines) joined += (joined.empty() ? "" : "|") + line;
    return joined;
  }
  HeadlessWindows& windows() { return host.Headless(); }

  ::qm::testing::TempDir dir;
  MapDocument document;
  Tileset tileset;
  MapletSet maplets;
  RandomSource random{1234};
  QueuedDialogs dialogs;
  ScriptHost host{{document, tileset, maplets, random, dir.Path()}};
};

}  // namespace qm::script::testing
