// qmtool against what an attacker or a careless user hands it: files of the wrong
// kind, cut short, sparse and enormous, decompression bombs, pipes and devices.
// Every run must end by itself with one clear line on stderr and stay small in
// memory. Each row runs qmtool as a child process; its peak memory comes from the
// kernel's account of the child (getrusage via wait4), and a child that does not
// end within a generous time is killed and the row fails: no timings are asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "common/byte_stream.h"
#include "document/map_file.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<unsigned char>;

constexpr long kPeakLimitKb = 300 * 1024;
constexpr int kGiveUpSeconds = 30;  // a hang, not a slow run

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // shadow memory makes every peak large
#else
constexpr bool kSanitized = false;
#endif

struct Ending {
  bool exited = false;
  int status = -1;
  long peak_kb = 0;
  long elapsed_ms = 0;  // reported, not asserted: the machine's speed varies
  std::string err;
};

// Runs qmtool with args, stdin from /dev/null and stdout thrown away.
Ending RunBounded(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string err_file = dir.File(".probe-stderr");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!kSanitized) {
      // A run that would blow up hits this wall instead of the machine's memory.
      const rlimit limit{2ul << 30, 2ul << 30};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv;
    const std::string program = std::string(QM_BIN_DIR) + "/qmtool";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Ending ending;
  int status = 0;
  rusage usage{};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ending.exited = WIFEXITED(status);
  ending.status = ending.exited ? WEXITSTATUS(status) : -1;
  ending.peak_kb = usage.ru_maxrss;
  ending.elapsed_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count());
  const auto err = ReadBytes(err_file);
  ending.err.assign(err.begin(), err.end());
  return ending;
}

// --- the inputs -------------------------------------------------------------

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, static_cast<std::uint32_t>(
                 ::crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// The deflated form of `size` zero bytes, made a piece at a time.
Bytes DeflatedZeros(std::size_t size) {
  z_stream z{};
  ::deflateInit(&z, 9);
  const Bytes zeros(1 << 16, 0);
  Bytes out;
  unsigned char buffer[1 << 14];
  std::size_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t piece = std::min(left, zeros.size());
    left -= piece;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(piece);
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      ::deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  ::deflateEnd(&z);
  return out;
}

// A PNG whose image data inflates to `data_bytes` zeros: all the rows an
// image of that size needs, or fewer (cut short).
Bytes Png(std::uint32_t width, std::uint32_t height, unsigned char color_type, bool interlaced,
          std::size_t data_bytes) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {8, color_type, 0, 0, static_cast<unsigned char>(interlaced)});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", DeflatedZeros(data_bytes));
  Chunk(png, "IEND", {});
  return png;
}

Bytes TilesetOf(const std::vector<Bytes>& pngs) {
  std::vector<RawTile> tiles;
  for (const auto& png : pngs) {
    RawTile tile;
    tile.png.assign(png.begin(), png.end());
    tiles.push_back(std::move(tile));
  }
  MemorySink sink;
  WriteRawTiles({}, tiles, sink);
  return {sink.Bytes().begin(), sink.Bytes().end()};
}

Bytes MapOf(int declared, int levels) {
  MapHeader header = NewMapHeader(32);
  header.SetStoredLevelCount(static_cast<std::uint16_t>(declared));
  std::vector<std::unique_ptr<TMap>> list;
  for (int i = 0; i < levels; ++i) list.push_back(std::make_unique<TMap>("L"));
  MemorySink sink;
  WriteMapFile(header, list, sink);
  return {sink.Bytes().begin(), sink.Bytes().end()};
}

Bytes Random(std::size_t size) {
  std::mt19937 random(12);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// Writes the input a row needs into dir and returns its path.
using Maker = std::function<std::string(const TempDir&)>;

Maker File(const char* name, std::function<Bytes()> bytes) {
  return [name, bytes](const TempDir& dir) {
    WriteBytes(dir.File(name), bytes());
    return dir.File(name);
  };
}

Maker Fifo(const char* name) {
  return [name](const TempDir& dir) {
    ::mkfifo(dir.File(name).c_str(), 0600);
    return dir.File(name);
  };
}

Maker Path(const char* path) {
  return [path](const TempDir&) { return std::string(path); };
}

// A map file declaring 65,535 levels and exactly that long (11.6 GB): sparse, so
// it takes a few KB of disk.
Maker SparseHugeMap() {
  return [](const TempDir& dir) {
    const std::string path = dir.File("huge.map");
    WriteBytes(path, MapOf(65535, 1));
    ::truncate(path.c_str(), static_cast<off_t>(kHeaderBytes + 65535ull * kLevelBytes));
    return path;
  };
}

Maker ScriptNested(int depth) {
  return [depth](const TempDir& dir) {
    const std::string text = "program Deep;\nvar i: Integer;\nbegin\n  i := " +
                             std::string(static_cast<std::size_t>(depth), '(') + "1" +
                             std::string(static_cast<std::size_t>(depth), ')') + ";\nend.\n";
    WriteBytes(dir.File("deep.run"), {text.begin(), text.end()});
    return dir.File("deep.run");
  };
}

struct Probe {
  const char* name;
  Maker input;
  // The command; "@" stands for the input's path, "#" for a good map, "%" for a
  // scratch output path.
  std::vector<std::string> args;
  const char* message;  // a part of the one line on stderr
  int status = 1;       // 0: a good input at a limit, read in bounded memory
};

const Probe kProbes[] = {
    {"EmptyMap",
     File("empty.map", [] { return Bytes{}; }),
     {"info", "@"},
     "does not look like a complete Quillmarch map: the file is empty"},
    {"RandomMap",
     File("random.map", [] { return Random(70000); }),
     {"info", "@"},
     "does not begin with the map signature"},
    {"RenamedPng",
     File("picture.map", [] { return Png(64, 64, 2, false, 64 * 193); }),
     {"export", "@", "%.png"},
     "does not begin with the map signature"},
    {"TruncatedMap",
     File("cut.map",
          [] {
            auto b = MapOf(3, 3);
            b.resize(b.size() / 2);
            return b;
          }),
     {"resave", "@", "%.map"},
     "its header declares 3 levels but the file holds only 1 and part"},
    {"SparseHugeMap",
     SparseHugeMap(),
     {"info", "@", "--force"},
     "Its header declares 65535 levels; a map may have at most 4096"},
    {"DevZeroAsMap", Path("/dev/zero"), {"info", "@"}, "Not a regular file: a device"},
    {"FifoAsMap", Fifo("fifo.map"), {"info", "@"}, "Not a regular file: a pipe"},
    {"DevZeroAsMapletSet",
     Path("/dev/zero"),
     {"maplets", "info", "@"},
     "Not a regular file: a device"},
    {"FifoAsMapletSet", Fifo("fifo.set"), {"maplets", "info", "@"}, "Not a regular file: a pipe"},
    {"DevZeroAsTileset",
     Path("/dev/zero"),
     {"tileset", "info", "@"},
     "Not a regular file: a device"},
    {"FifoAsTileset",
     Fifo("fifo.qts"),
     {"tileset", "unpack", "@", "%"},
     "Not a regular file: a pipe"},
    {"FifoAsExportTarget",
     Fifo("out.png"),
     {"export", "#", "@"},
     "It is a pipe that nothing reads"},
    {"TruncatedTileset",
     File("cut.qts",
          [] {
            auto b = TilesetOf({Png(64, 64, 0, false, 65 * 64)});
            b.resize(b.size() - 400);
            return b;
          }),
     {"tileset", "info", "@"},
     "Invalid PNG image: the data ends before the IEND chunk"},
    {"TruncatedRowsTileset",
     File("rows.qts", [] { return TilesetOf({Png(512, 512, 0, false, 1000)}); }),
     {"tileset", "info", "@"},
     "Invalid PNG image: the image data ends before its last row"},
    {"TruncatedInterlacedTileset",
     File("interlaced.qts", [] { return TilesetOf({Png(8192, 8192, 0, true, 1000)}); }),
     {"tileset", "info", "@"},
     "Invalid PNG image: the image data ends before its last row"},
    {"BombTileset",
     File("bomb.qts",
          [] { return TilesetOf({Png(8192, 8192, 6, false, 8192ull * (8192 * 4 + 1))}); }),
     {"tileset", "info", "@"},
     "",
     0},
    {"DeeplyNestedScript", ScriptNested(20000), {"run", "@"}, "Nested too deeply"},
    {"DevZeroAsScript", Path("/dev/zero"), {"run", "@"}, "Not a regular file"},
    {"FifoAsScript", Fifo("fifo.run"), {"run", "@"}, "Not a regular file"},
};

void PrintTo(const Probe& probe, std::ostream* out) {
  *out << probe.name;
}

class QmtoolProbe : public ::testing::TestWithParam<Probe> {};

TEST_P(QmtoolProbe, EndsWithAClearMessageInBoundedMemory) {
  const Probe& probe = GetParam();
  TempDir dir;
  // A good map for rows whose input is not the map.
  WriteBytes(dir.File("scratch.map"), MapOf(1, 1));
  const std::string input = probe.input(dir);
  std::vector<std::string> args;
  for (std::string arg : probe.args) {
    if (arg == "@") arg = input;
    if (arg == "#") arg = dir.File("scratch.map");
    if (!arg.empty() && arg[0] == '%') arg = dir.File("probe-out") + arg.substr(1);
    args.push_back(arg);
  }
  const Ending ending = RunBounded(args, dir);
  // In the XML report (--gtest_output=xml), for the record of how long and how large.
  RecordProperty("elapsed_ms", static_cast<int>(ending.elapsed_ms));
  RecordProperty("peak_kb", static_cast<int>(ending.peak_kb));
  ASSERT_TRUE(ending.exited) << "did not end by itself within " << kGiveUpSeconds << " s";
  EXPECT_EQ(ending.status, probe.status) << ending.err;
  EXPECT_NE(ending.err.find(probe.message), std::string::npos) << ending.err;
  EXPECT_EQ(std::count(ending.err.begin(), ending.err.end(), '\n'), probe.status ? 1 : 0)
      << ending.err;
  if (!kSanitized) {
    EXPECT_LT(ending.peak_kb, kPeakLimitKb) << "peak " << ending.peak_kb << " KB";
  }
  if (probe.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(dir.File("probe-out"))) << "nothing is written";
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, QmtoolProbe, ::testing::ValuesIn(kProbes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
