#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decode/pdf_helpers.h"
#include "decode/pdf_info.h"
#include "decode/pdf_render.h"
#include "platform/child_process.h"
#include "support/capture_fixtures.h"
#include "support/image_fixtures.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra::decode {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// One process's stat line, or nothing when the process ended meanwhile: a stream would throw on that read
// error (ESRCH) instead of ending.
std::string process_stat(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

// The helpers this process has started that still exist (zombies included), from the process table.
std::set<pid_t> helper_children() {
  std::set<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = process_stat(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.find("(glimbra-pdf-hel)") == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) found.insert(pid_t(std::stol(name)));
  }
  return found;
}

// Gone for good: killed and reaped, not left as a zombie.
bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A page whose forms draw each other ten times over, `depth` levels deep: 10^depth fills from a file of a few
// hundred bytes, so rendering it takes very long while reading its page count does not.
std::string endless_pdf(int depth) {
  std::vector<std::string> forms;
  for (int level = 0; level < depth; ++level) {
    std::string content;
    if (level + 1 < depth) {
      for (int i = 0; i < 10; ++i) content += "/F Do ";
    } else {
      content = "0 0 1 rg 0 0 9 9 re f";
    }
    const std::string resources =
        level + 1 < depth ? "/Resources << /XObject << /F " + std::to_string(6 + level) + " 0 R >> >> " : "";
    std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 600 600] ";
    form += resources;
    form += "/Length ";
    form += std::to_string(content.size());
    form += " >>\nstream\n";
    form += content;
    form += "\nendstream";
    forms.push_back(std::move(form));
  }
  return testing::make_pdf(600, 600, 0, "/F Do", forms, "<< /XObject << /F 5 0 R >> >>");
}

// One path of `count` small rectangles, filled: poppler holds about 1 KB per rectangle while it fills them.
std::string many_rectangles_pdf(int count) {
  std::string content;
  for (int i = 0; i < count; ++i)
    content += std::to_string(i % 590) + " " + std::to_string(i / 590 % 590) + " 1 1 re\n";
  return testing::make_pdf(600, 600, 0, content + "f");
}

class PdfHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(dir.path() / "letter.pdf", testing::pdf_file({{612, 792, 90}, {100, 100, 0}}));
    testing::write_file(dir.path() / "red.pdf", testing::make_pdf(100, 50, 0, "1 0 0 rg 0 0 100 50 re f"));
    testing::write_file(dir.path() / "endless.pdf", endless_pdf(9));
  }

  std::string file(const std::string& name) const { return (dir.path() / name).string(); }

  // The letter page's facts, read through `pool` with a generous budget.
  std::optional<PdfInfo> letter_info(PdfHelperPool& pool) {
    return read_pdf_info(pool, file("letter.pdf"), testing::kPatience).info;
  }

  testing::TempFolder dir;
  PdfHelperPool pool{GLIMBRA_PDF_HELPER, 2, uint64_t(1) << 30};
};

const PdfInfo kLetter{2, 792, 612};
const PdfInfo kRed{1, 100, 50};

// Files sent to one helper together get what each gets alone, whatever lies between them: files the helper cannot
// read, paths that cannot be sent.
TEST_F(PdfHelperTest, FilesSentTogetherGetWhatEachGetsAlone) {
  std::string with_nul = file("red.pdf");
  with_nul.insert(with_nul.size() - 4, 1, '\0');
  const std::vector<std::string> paths = {file("letter.pdf"), dir.path().string(), file("red.pdf"),   with_nul,
                                          file("absent.pdf"), file("endless.pdf"), file("letter.pdf")};
  std::vector<PdfInfoResult> alone;
  alone.reserve(paths.size());
  for (const auto& path : paths) alone.push_back(read_pdf_info(pool, path, testing::kPatience));
  ASSERT_EQ(alone[0].info, kLetter);
  ASSERT_EQ(alone[2].info, kRed);
  const auto together = read_pdf_infos(pool, paths, testing::kPatience);
  ASSERT_EQ(together.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(together[i].info, alone[i].info) << "file " << i;
    EXPECT_FALSE(together[i].busy) << "file " << i;
  }
  EXPECT_EQ(helper_children().size(), 1u) << "one helper answered them all";
}

// A helper that stops answering in the middle of a batch: the file it hangs on gets no result once its budget has
// passed, as it would alone, and the files after it go to another helper.
TEST_F(PdfHelperTest, AHelperThatHangsInABatchLeavesTheRestToAnother) {
  ASSERT_EQ(letter_info(pool), kLetter);
  pid_t stopped = -1;
  {
    std::lock_guard lock(pool.mutex);
    ASSERT_EQ(pool.idle.size(), 1u);
    stopped = pool.idle.back().pid;
  }
  ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
  const auto results = read_pdf_infos(pool, {file("letter.pdf"), file("red.pdf"), file("letter.pdf")}, 5s);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].info, std::nullopt);
  EXPECT_FALSE(results[0].busy) << "the helper hung on this file";
  EXPECT_EQ(results[1].info, kRed);
  EXPECT_EQ(results[2].info, kLetter);
  EXPECT_TRUE(reaped(stopped));
}

TEST_F(PdfHelperTest, OneHelperServesInfoAndRendersAndTakesAnyPathBytes) {
  // Bytes that are not UTF-8 and that a shell would act on reach the helper as they are.
  const std::string odd = file("\xff\xfe $(touch x) 'q\" *.pdf");
  fs::copy_file(file("letter.pdf"), odd);
  EXPECT_EQ(read_pdf_info(pool, odd, testing::kPatience).info, kLetter);
  const auto red = render_pdf_first_page(pool, file("red.pdf"), 40, 100, testing::kPatience);
  ASSERT_TRUE(red.has_value());
  EXPECT_EQ(red->width, 40u);
  EXPECT_EQ(red->height, 20u);
  EXPECT_EQ(red->channels, 3);
  EXPECT_EQ(std::vector<uint8_t>(red->pixels.begin(), red->pixels.begin() + 3), (std::vector<uint8_t>{255, 0, 0}));
  const auto top = render_pdf_first_page(pool, file("red.pdf"), 40, 5, testing::kPatience);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->height, 5u);
  EXPECT_EQ(helper_children().size(), 1u) << "sequential requests share one helper";
  EXPECT_FALSE(fs::exists(dir.path() / "x"));

  const std::string with_nul = file("letter.pdf") + std::string(1, '\0') + "tail";
  EXPECT_EQ(read_pdf_info(pool, with_nul, testing::kPatience).info, std::nullopt);
  EXPECT_EQ(read_pdf_info(pool, std::string(5000, 'a'), testing::kPatience).info, std::nullopt);
  EXPECT_EQ(read_pdf_info(pool, dir.path().string(), testing::kPatience).info, std::nullopt) << "a folder";
  EXPECT_EQ(letter_info(pool), kLetter);
}

// A render past its budget gets its helper killed and reaped; the next request gets a new helper.
TEST_F(PdfHelperTest, OverrunKillsTheHelperAndTheNextRequestWorks) {
  ASSERT_EQ(letter_info(pool), kLetter);
  const std::set<pid_t> before = helper_children();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(read_pdf_info(pool, file("endless.pdf"), testing::kPatience).info, (PdfInfo{1, 600, 600}))
      << "its facts are quick";
  EXPECT_FALSE(render_pdf_first_page(pool, file("endless.pdf"), 560, 560, 100ms).has_value());
  EXPECT_TRUE(reaped(*before.begin()));
  EXPECT_EQ(letter_info(pool), kLetter);
  const std::set<pid_t> after = helper_children();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(*after.begin(), *before.begin());
}

// Whether `pid` has the file at `path` open: a helper holds its PDF open while it works on it.
bool has_open(pid_t pid, const fs::path& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// A helper that crashes mid-request: the caller gets no result as soon as the helper is gone, not at its budget.
// A reused helper gets the request once more in a new one (it may have been killed while idle); when that one
// crashes too, the file is to blame.
TEST_F(PdfHelperTest, HelperThatCrashesOnAFileGivesNoResultAndIsReplaced) {
  // In a sanitizer build the helper would catch the signal and print a report; it should simply die, as it does
  // in the program.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  testing::ScopedEnv plain_crash("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":handle_segv=0");
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused ? "a reused helper" : "a new helper");
    if (reused) {
      ASSERT_EQ(letter_info(pool), kLetter);
    }
    std::atomic<bool> done{false};
    std::optional<Image> image;
    Clock::duration took{};
    std::thread caller([&] {
      const auto start = Clock::now();
      image = render_pdf_first_page(pool, file("endless.pdf"), 560, 560, 120s);
      took = Clock::now() - start;
      done = true;
    });
    // Every helper that takes up the file crashes on it.
    const fs::path endless = fs::canonical(file("endless.pdf"));
    std::set<pid_t> crashed;
    const bool finished = testing::wait_until([&] {
      for (const pid_t helper : helper_children()) {
        if (!crashed.contains(helper) && has_open(helper, endless) && ::kill(helper, SIGSEGV) == 0) {
          crashed.insert(helper);
        }
      }
      return done.load();
    });
    caller.join();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(image.has_value());
    EXPECT_EQ(crashed.size(), reused ? 2u : 1u);
    EXPECT_LT(took, 60s) << "the crash was noticed, not the budget";
    for (const pid_t helper : crashed) EXPECT_TRUE(reaped(helper));
    EXPECT_EQ(letter_info(pool), kLetter);
  }
}

// A helper killed while idle (the OOM killer, a Ctrl-C that reached the process group) may be neither reaped nor
// even done closing its socket when the next request takes it: that request still gets its answer, info and render
// alike, and the dead helper is reaped.
TEST_F(PdfHelperTest, HelperKilledWhileIdleNeverCostsARequest) {
  ASSERT_EQ(letter_info(pool), kLetter);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t idle = -1;
    {
      std::lock_guard lock(pool.mutex);
      ASSERT_EQ(pool.idle.size(), 1u);
      idle = pool.idle.back().pid;
    }
    ASSERT_EQ(::kill(idle, SIGKILL), 0);
    if (round % 3 == 0) {
      ASSERT_EQ(letter_info(pool), kLetter);
    } else if (round % 3 == 1) {
      const auto red = render_pdf_first_page(pool, file("red.pdf"), 40, 100, testing::kPatience);
      ASSERT_TRUE(red.has_value());
      ASSERT_EQ(red->pixels[0], 255);
    } else {
      const auto both = read_pdf_infos(pool, {file("red.pdf"), file("letter.pdf")}, testing::kPatience);
      ASSERT_EQ(both.size(), 2u);
      ASSERT_EQ(both[0].info, kRed);
      ASSERT_EQ(both[1].info, kLetter);
    }
    EXPECT_TRUE(reaped(idle));
  }
}

// A helper lost while idle with none to be had in its place (here the program went away): the file is not to blame,
// so the scan is told to come back for it rather than to give up on it.
TEST_F(PdfHelperTest, LostHelperWithoutAReplacementLeavesTheFileForLater) {
  const fs::path program = dir.path() / "glimbra-pdf-helper";
  fs::create_symlink(GLIMBRA_PDF_HELPER, program);
  PdfHelperPool own(program.string(), 1, uint64_t(1) << 30);
  ASSERT_EQ(letter_info(own), kLetter);
  fs::remove(program);
  {
    std::lock_guard lock(own.mutex);
    ASSERT_EQ(own.idle.size(), 1u);
    ASSERT_EQ(::kill(own.idle.back().pid, SIGKILL), 0);
  }
  const PdfInfoResult result = read_pdf_info(own, file("letter.pdf"), testing::kPatience);
  EXPECT_EQ(result.info, std::nullopt);
  EXPECT_TRUE(result.busy);
}

TEST_F(PdfHelperTest, ManyCallersShareAFewHelpers) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  callers.reserve(12);
  for (int t = 0; t < 12; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        if ((t + i) % 2 == 0) {
          if (letter_info(pool) != kLetter) ++wrong;
        } else {
          const auto red = render_pdf_first_page(pool, file("red.pdf"), 40, 100, testing::kPatience);
          if (!red || red->width != 40 || red->height != 20 || red->pixels[0] != 255) ++wrong;
        }
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(helper_children().size(), pool.max_helpers);
}

TEST_F(PdfHelperTest, HelpersCapTheirAddressSpace) {
  ASSERT_EQ(letter_info(pool), kLetter);
  const std::set<pid_t> helpers = helper_children();
  ASSERT_FALSE(helpers.empty());
  for (pid_t pid : helpers) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line) && !line.starts_with("Max address space")) {
    }
    EXPECT_THAT(line, ::testing::HasSubstr("1073741824")) << "helper " << pid;
  }
}

// Past the helpers' combined memory budget, the helper holding the most is ended and its file gets no result; the
// next request gets a fresh helper, and with room the same page renders.
TEST_F(PdfHelperTest, HelpersOverTheirCombinedMemoryAreEnded) {
  testing::write_file(dir.path() / "many.pdf", many_rectangles_pdf(100000));
  PdfHelperPool tight{GLIMBRA_PDF_HELPER, 2, uint64_t(48) << 20};
  EXPECT_FALSE(render_pdf_first_page(tight, file("many.pdf"), 560, 560, 120s).has_value());
  {
    std::lock_guard lock(tight.mutex);
    EXPECT_EQ(tight.ended_over_budget, 1u);
  }
  EXPECT_TRUE(render_pdf_first_page(tight, file("red.pdf"), 40, 100, 30s).has_value());
  EXPECT_TRUE(render_pdf_first_page(pool, file("many.pdf"), 560, 560, 120s).has_value());
}

// Without a helper program nothing is read, and the scan is told to come back.
TEST(PdfHelpers, MissingHelperProgram) {
  testing::TempFolder dir;
  testing::write_file(dir.path() / "a.pdf", testing::pdf_file({{612, 792, 0}}));
  PdfHelperPool pool((dir.path() / "no-such-helper").string(), 2, uint64_t(1) << 30);
  const auto result = read_pdf_info(pool, (dir.path() / "a.pdf").string(), 5s);
  EXPECT_EQ(result.info, std::nullopt);
  EXPECT_TRUE(result.busy);
  EXPECT_FALSE(render_pdf_first_page(pool, dir.path() / "a.pdf", 40, 40, 5s).has_value());
}

// A helper left with a request after the program stopped listening ends itself shortly after the budget.
TEST(PdfHelpers, HelperEndsItselfAfterTheBudget) {
  testing::TempFolder dir;
  const std::string path = (dir.path() / "endless.pdf").string();
  testing::write_file(path, endless_pdf(9));
  auto helper = platform::spawn_child(GLIMBRA_PDF_HELPER);
  ASSERT_TRUE(helper.has_value());
  const auto deadline = Clock::now() + 60s;
  uint8_t ready = 0;
  ASSERT_TRUE(platform::receive_from_child(*helper, &ready, 1, deadline));
  pdf_wire::Request request;
  request.op = pdf_wire::Op::render;
  request.budget_ms = 10;
  request.target_width = 560;
  request.max_rows = 560;
  request.path_size = uint32_t(path.size());
  ASSERT_TRUE(platform::send_to_child(*helper, &request, sizeof request, deadline));
  ASSERT_TRUE(platform::send_to_child(*helper, path.data(), path.size(), deadline));
  EXPECT_TRUE(testing::wait_until([&] { return platform::child_has_ended(*helper); })) << "still rendering";
  platform::end_child(*helper);
}

}  // namespace
}  // namespace glimbra::decode
