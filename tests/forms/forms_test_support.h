#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "forms/conversion_step.h"
#include "platform/btrieve/btrcall.h"

namespace wl::forms::testing {

// Stands in for the record manager behind the gateway: records each operation and the
// position block it was given, and answers what the test's handler says (0 without one).
struct FakeEngine {
  struct Call {
    std::int16_t operation;
    const void* positionBlock;
  };
  using Handler = std::function<std::int16_t(std::int16_t operation, void* positionBlock,
                                             void* data, std::int16_t dataLength)>;

  FakeEngine() { current = this; }
  ~FakeEngine() { current = nullptr; }
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  static std::int16_t Entry(std::int16_t operation, void* positionBlock, void* data,
                            std::int16_t* dataLength, void*, std::int16_t, std::int16_t) {
    current->calls.push_back({operation, positionBlock});
    return current->handler ? current->handler(operation, positionBlock, data, *dataLength) : 0;
  }

  int Count(std::int16_t operation) const {
    int n = 0;
    for (const auto& c : calls)
      n += c.operation == operation ? 1 : 0;
    return n;
  }

  std::vector<Call> calls;
  Handler handler;
  static inline FakeEngine* current = nullptr;
};

// Writes a record count into a Stat data buffer the way the record manager does.
inline void PutStatCount(void* data, std::int32_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  auto value = static_cast<std::uint32_t>(count);
  for (int i = 0; i < 4; ++i)
    bytes[6 + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The conversion seen from the window: each run shows the counters the test asks for and
// calls the test's hook at every "row", as a real run yields.
struct FakeConversion : ConversionStep {
  void Run(CounterDisplay& counters, const bool& stopRequested) override {
    ++runs;
    for (int row = 0; row < rows; ++row) {
      std::string text = std::to_string(row + 1);
      counters.ShowCounter(4, text.insert(0, 7 - text.size(), '0'));
      if (onRow) onRow(row);
      if (stopRequested) {
        stopped = true;
        return;
      }
    }
    finished = true;
  }
  void SetKnownDamage(const legacy::FileSetReach& findings) override { knownDamage = findings; }
  void ReleaseOutputDatabase() override { ++releases; }

  int rows = 3;
  int runs = 0;
  int releases = 0;
  bool stopped = false;
  bool finished = false;
  std::function<void(int)> onRow;
  legacy::FileSetReach knownDamage{};
};

// Runs the action on the next modal window once it is up, from the event loop that the
// modal window runs; gives up after a few seconds so that no test hangs.
inline void WhenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(QCoreApplication::instance());
  QElapsedTimer clock;
  clock.start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    bool ready = modal != nullptr && modal->isVisible();
    if (ready || clock.elapsed() > 5000) {
      timer->stop();
      timer->deleteLater();
    }
    if (ready) action(modal);
  });
  timer->start(10);
}

// A fresh directory under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wl-forms-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Touch(const std::string& name) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file) << "x";
    return file;
  }
  std::string MakeDir(const std::string& name) const {
    std::string dir = path_ + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
  }

 private:
  std::string path_;
};

}  // namespace wl::forms::testing
