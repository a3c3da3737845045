// Whole-process runs of the converter, started as a user starts it: a one-page run paired with an
// empty C++ process (its start-up is most of what a user waits for), and the throughput, peak
// memory and growth of the time on pages of 1 to 50 MB of both kinds. The machine may be busy with
// other work, so every figure is a median of several runs and the ratios are taken between runs
// made one right after the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/HugePages.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// The keys of the sample pages the large pages are grown from; the program names its files after
// them and checks the model digits.
constexpr const char* kCTeKey = "31140504192567000168570020000008771200877357";
constexpr const char* kNFeKey = "35140312345678000195550010000045211102938471";
constexpr const char* kDemoKey = "35140307328159000189570010000045211104521630";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct ProcessRun {
  double seconds = 0;     // wall time from start to exit
  double cpuSeconds = 0;  // user and system time (measured runs only)
  double peakBytes = 0;   // resident-set peak (measured runs only)
};

// Runs the program with its output sent to /dev/null; the wall time only.
ProcessRun Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " failed");
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// Runs the program through the measuring parent (tests/bench/programs/MeasuredRun.cpp), whose
// report comes back through a file.
ProcessRun Measured(const std::string& program, const std::vector<std::string>& args) {
  static const std::string report = (fs::temp_directory_path() / ("pagrel-bench-run-" + std::to_string(::getpid()))).string();
  std::vector<std::string> all{ZEMO_MEASURED_RUN_EXE, program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start the measuring parent");
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " failed");
  ProcessRun run;
  long peakKiB = 0;
  FILE* in = std::fopen(report.c_str(), "r");
  const bool read = in && std::fscanf(in, "%lf %lf %ld", &run.seconds, &run.cpuSeconds, &peakKiB) == 3;
  if (in) std::fclose(in);
  ::unlink(report.c_str());
  if (!read) throw std::runtime_error("no report of the run of " + program);
  run.peakBytes = static_cast<double>(peakKiB) * 1024.0;
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A program folder of the converter's own (a copy: the program finds its folders beside its own
// file), with the page folders; removed at exit.
class ProgramFolder {
 public:
  ProgramFolder() {
    path_ = fs::temp_directory_path() / ("pagrel-bench-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_ / "exehtms");
    fs::create_directories(path_ / "exexmls");
    // ZEMO_BENCH_PAGREL names another build of the program to measure (an earlier one, say).
    const char* other = std::getenv("ZEMO_BENCH_PAGREL");
    fs::copy_file(other && *other ? other : ZEMO_PAGREL_EXE, path_ / "pagrel");
  }
  ~ProgramFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Program() const { return (path_ / "pagrel").string(); }
  // Puts the page under the key; the key's earlier output is removed.
  void Put(const std::string& key, const std::string& page) const {
    WriteFile(path_ / "exehtms" / (key + ".htm"), page);
    RemoveOutput(key);
  }
  void RemoveOutput(const std::string& key) const {
    std::error_code ignored;
    fs::remove(path_ / "exexmls" / (key + ".xml"), ignored);
  }
  // The run's output file must be there, else the figures measure a failure.
  void CheckConverted(const std::string& key) const {
    if (!fs::exists(path_ / "exexmls" / (key + ".xml"))) throw std::runtime_error(key + " was not converted");
  }

 private:
  fs::path path_;
};

const ProgramFolder& Folder() {
  static const ProgramFolder folder;
  return folder;
}

// ---- Start-up: a one-page run against an empty process ------------------------------------------

void BM_OnePageRunVsEmptyProcess(benchmark::State& state, const std::string& page, const std::string& key) {
  const ProgramFolder& folder = Folder();
  folder.Put(key, ReadFile(fs::path(ZEMO_TEST_DATA) / page));
  std::vector<double> empty, converter, ratios, replacingRatios;
  int turn = 0;
  for (auto _ : state) {
    // A page is converted once as a rule, so three runs in four find no earlier output (it is
    // removed outside the time). The fourth replaces one, reported apart: replacing a file by a
    // rename makes the file system write the new one out at once (ext4's auto_da_alloc), which
    // no conversion can avoid without giving up the safe replacement. Each pair is run in turn,
    // the order swapped every time, so that neither side always meets the machine just after
    // the other.
    const bool replacing = turn % 4 == 3;
    if (!replacing) folder.RemoveOutput(key);
    ProcessRun e, c;
    if (turn % 2 == 0) {
      e = Spawn(ZEMO_EMPTY_EXE, {});
      c = Spawn(folder.Program(), {key});
    } else {
      c = Spawn(folder.Program(), {key});
      e = Spawn(ZEMO_EMPTY_EXE, {});
    }
    ++turn;
    (replacing ? replacingRatios : ratios).push_back(c.seconds / e.seconds);
    if (!replacing) {
      empty.push_back(e.seconds);
      converter.push_back(c.seconds);
    }
    state.SetIterationTime(c.seconds);
  }
  folder.CheckConverted(key);
  state.counters["empty_us"] = Median(empty) * 1e6;
  state.counters["pagrel_us"] = Median(converter) * 1e6;
  state.counters["ratio"] = Median(ratios);  // the target: at most 1.5
  state.counters["ratio_replacing"] = Median(replacingRatios);
}

// ---- Large pages: throughput, peak memory and growth --------------------------------------------

struct LargeKind {
  const char* caseName;  // the huge-page shape grown
  const char* key;
};

const LargeKind kNFeItems{"NFeManyItems", kNFeKey};
const LargeKind kCTeKeyRows{"CTeManyCargoDocuments", kCTeKey};

const hugepages::HugeCase& CaseNamed(const char* name) {
  for (const hugepages::HugeCase& c : hugepages::Cases())
    if (std::string(c.name) == name) return c;
  throw std::runtime_error(std::string("no huge page ") + name);
}

// The page of the kind at about `megabytes`, made once per size.
const std::string& LargePage(const LargeKind& kind, int megabytes) {
  static std::map<std::pair<std::string, int>, std::string> pages;
  std::string& page = pages[{kind.caseName, megabytes}];
  if (page.empty()) page = CaseNamed(kind.caseName).page(static_cast<std::size_t>(megabytes) * 1'000'000);
  return page;
}

void BM_LargePage(benchmark::State& state, const LargeKind& kind) {
  const ProgramFolder& folder = Folder();
  const std::string& page = LargePage(kind, static_cast<int>(state.range(0)));
  folder.Put(kind.key, page);
  std::vector<double> seconds, cpuSeconds, peaks;
  for (auto _ : state) {
    const ProcessRun run = Measured(folder.Program(), {kind.key});
    seconds.push_back(run.seconds);
    cpuSeconds.push_back(run.cpuSeconds);
    peaks.push_back(run.peakBytes);
    state.SetIterationTime(run.seconds);
  }
  folder.CheckConverted(kind.key);
  const double pageMB = static_cast<double>(page.size()) / 1e6;
  const double peakMB = Median(peaks) / 1e6;
  state.counters["page_MB"] = pageMB;
  state.counters["MB_per_s"] = pageMB / Median(seconds);  // the target: at least 50
  // The same by the processor time the run took: what a busy machine changes least.
  state.counters["MB_per_cpu_s"] = pageMB / Median(cpuSeconds);
  state.counters["peak_MB"] = peakMB;
  state.counters["peak_bound_MB"] = 5 + 4 * pageMB;       // the target: peak_MB at most this
  state.counters["peak_per_page"] = peakMB / pageMB;
}

// The time of a page ten times larger over the time of the smaller one, from pairs of runs made
// one after the other: at most 11 when the time grows no faster than the page.
void BM_LargePageGrowth(benchmark::State& state, const LargeKind& kind) {
  const ProgramFolder& folder = Folder();
  const int small = static_cast<int>(state.range(0));
  const int large = small * 10;
  const std::string smallKey = kind.key;
  // A second key of the same model for the larger page: both stay in place between the runs.
  std::string largeKey = smallKey;
  largeKey[0] = largeKey[0] == '9' ? '8' : static_cast<char>(largeKey[0] + 1);
  folder.Put(smallKey, LargePage(kind, small));
  folder.Put(largeKey, LargePage(kind, large));
  const double pageRatio = static_cast<double>(LargePage(kind, large).size()) / LargePage(kind, small).size();
  std::vector<double> ratios, cpuRatios, smallTimes, largeTimes;
  for (auto _ : state) {
    const ProcessRun s = Measured(folder.Program(), {smallKey});
    const ProcessRun l = Measured(folder.Program(), {largeKey});
    smallTimes.push_back(s.seconds);
    largeTimes.push_back(l.seconds);
    ratios.push_back(l.seconds / s.seconds);
    cpuRatios.push_back(l.cpuSeconds / s.cpuSeconds);
    state.SetIterationTime(s.seconds + l.seconds);
  }
  folder.CheckConverted(smallKey);
  folder.CheckConverted(largeKey);
  state.counters["small_ms"] = Median(smallTimes) * 1e3;
  state.counters["large_ms"] = Median(largeTimes) * 1e3;
  state.counters["page_ratio"] = pageRatio;
  state.counters["time_ratio"] = Median(ratios);  // the target: at most 11
  state.counters["cpu_time_ratio"] = Median(cpuRatios);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("OnePageRunVsEmptyProcess/CTeDemo", BM_OnePageRunVsEmptyProcess,
                               std::string("demo/") + kDemoKey + ".htm", std::string(kDemoKey))
      ->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("OnePageRunVsEmptyProcess/NFeTypical", BM_OnePageRunVsEmptyProcess,
                               std::string("nfepage/varios-itens.htm"), std::string(kNFeKey))
      ->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
  for (const LargeKind* kind : {&kNFeItems, &kCTeKeyRows}) {
    benchmark::RegisterBenchmark((std::string("LargePage/") + kind->caseName).c_str(), BM_LargePage, *kind)
        ->Arg(1)->Arg(5)->Arg(10)->Arg(25)->Arg(50)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("LargePageGrowth/") + kind->caseName).c_str(), BM_LargePageGrowth, *kind)
        ->Arg(1)->Arg(5)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
