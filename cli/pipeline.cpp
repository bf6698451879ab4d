#include "cli/pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/cleanup.h"
#include "cli/failure.h"
#include "crypto/wipe.h"

namespace {

struct Piece {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  bool last = false;
  std::size_t used = 0;  // the most bytes it has held: what the wipe must cover
};

// A fresh buffer, not zeroed: its pages are touched only as far as the input goes.
std::unique_ptr<char[]> NewBuffer(std::size_t size) { return std::make_unique_for_overwrite<char[]>(size); }

void Wipe(Piece& piece) { SecureWipe(piece.data.get(), piece.used); }

// Fills a piece whole, or up to the end of the input. False when asked to stop.
bool Fill(const PipelineStages& stages, Piece& piece, std::size_t capacity, int stopFd) {
  piece.size = 0;
  piece.last = false;
  while (piece.size < capacity) {
    if (stages.readFd >= 0 && stopFd >= 0) {
      pollfd fds[2] = {{stages.readFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        throw SystemFailure(Msg::CannotWaitForInput, errno);
      }
      if (fds[1].revents != 0) return false;
    }
    const std::size_t n = stages.read(piece.data.get() + piece.size, capacity - piece.size);
    if (n == 0) {
      piece.last = true;
      break;
    }
    piece.size += n;
    piece.used = std::max(piece.used, piece.size);
  }
  return true;
}

// A helper thread's stack, ours rather than the C library's, so that it can be wiped
// after the thread ends: plain text passes through the helper's registers, and a lazy
// binding or a signal saves those on its stack (the library would keep a finished
// thread's stack for the next one, as it was). A page without access below it stops
// an overflow.
class HelperStack {
 public:
  HelperStack() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page_ + kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) throw SystemFailure(Msg::CannotStartThread, errno);
    mapping_ = static_cast<char*>(p);
    mprotect(mapping_, page_, PROT_NONE);
  }
  ~HelperStack() {
    SecureWipe(Base(), kSize);
    munmap(mapping_, page_ + kSize);
  }
  HelperStack(const HelperStack&) = delete;
  HelperStack& operator=(const HelperStack&) = delete;
  void* Base() const { return mapping_ + page_; }
  static std::size_t Size() { return kSize; }

 private:
  static constexpr std::size_t kSize = 256 * 1024;
  std::size_t page_ = 0;
  char* mapping_ = nullptr;
};

class Ring {
 public:
  Ring(const PipelineStages& stages, std::size_t pieceSize, std::size_t pieces)
      : stages_(stages), pieceSize_(pieceSize), pieces_(pieces) {
    for (Piece& p : pieces_) p.data = NewBuffer(pieceSize);
    if (pipe2(stop_, O_CLOEXEC) != 0) throw SystemFailure(Msg::CannotStartPipeline, errno);
  }
  ~Ring() {
    for (Piece& p : pieces_) Wipe(p);
    close(stop_[0]);
    close(stop_[1]);
  }

  void Run() {
    Helper reader(this, &Ring::Read), writer(this, &Ring::Write);
    try {
      reader.Start();
      writer.Start();
      Work();
    } catch (...) {
      Stop(std::current_exception());
    }
    reader.Join();
    writer.Join();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  // A helper thread on a stack of its own.
  class Helper {
   public:
    Helper(Ring* ring, void (Ring::*body)()) : ring_(ring), body_(body) {}
    ~Helper() { Join(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    void Start() {
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setstack(&attributes, stack_.Base(), stack_.Size());
      int started;
      {
        // The helper takes the asynchronous signals' mask from here: they all go to the
        // calling thread, whose SignalBlock sections they must respect. The signals its
        // own instructions raise (a broken pipe, a file too large, a fault) it takes
        // itself, so that they still end the run through the cleanup.
        SignalBlock block;
        started = pthread_create(&thread_, &attributes, &Helper::Main, this);
      }
      pthread_attr_destroy(&attributes);
      if (started != 0) throw SystemFailure(Msg::CannotStartThread, started);
      running_ = true;
    }
    void Join() {
      if (running_) pthread_join(thread_, nullptr);
      running_ = false;
    }

   private:
    static void* Main(void* self) {
      sigset_t own;
      sigemptyset(&own);
      for (int s : {SIGPIPE, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigaddset(&own, s);
      pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
      Helper& helper = *static_cast<Helper*>(self);
      try {
        (helper.ring_->*helper.body_)();
      } catch (...) {
        helper.ring_->Stop(std::current_exception());
      }
      return nullptr;
    }

    Ring* ring_;
    void (Ring::*body_)();
    HelperStack stack_;  // wiped after the destructor has joined the thread
    pthread_t thread_{};
    bool running_ = false;
  };

  // The calling thread: works each filled piece in order.
  void Work() {
    Stage(worked_, [&] { return worked_ < filled_; }, [&](Piece& piece) {
      stages_.work(piece.data.get(), piece.size, piece.last);
      return true;
    });
  }

  // The reader fills every free buffer, so that the chain never waits while a write
  // into fresh page-cache pages is slow.
  void Read() {
    Stage(filled_, [&] { return filled_ - written_ < pieces_.size(); },
          [&](Piece& piece) { return Fill(stages_, piece, pieceSize_, stop_[0]); });
  }

  // The writer drains the worked pieces behind the chain, which frees their buffers.
  void Write() {
    Stage(written_, [&] { return written_ < worked_; }, [&](Piece& piece) {
      stages_.write(piece.data.get(), piece.size, piece.last);
      return true;
    });
  }

  // One stage's loop: waits until its next piece is ready, handles it outside the lock
  // (false from handle ends the stage), counts it in done, and ends after the last one.
  template <typename Ready, typename Handle>
  void Stage(std::uint64_t& done, Ready ready, Handle handle) {
    for (;;) {
      Lock lock(mutex_);
      changed_.wait(lock, [&] { return stopped_ || ready(); });
      if (stopped_) return;
      Piece& piece = pieces_[done % pieces_.size()];
      lock.unlock();
      if (!handle(piece)) return;
      lock.lock();
      ++done;
      changed_.notify_all();
      if (piece.last) return;
    }
  }

  // Records the first failure and stops every thread.
  void Stop(std::exception_ptr error) {
    Lock lock(mutex_);
    if (!error_) error_ = error;
    stopped_ = true;
    changed_.notify_all();
    const char byte = 0;
    (void)!write(stop_[1], &byte, 1);  // wakes a read waiting for input
  }

  const PipelineStages& stages_;
  const std::size_t pieceSize_;
  std::vector<Piece> pieces_;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Pieces filled, worked and written so far; piece n lives in buffer n % pieces.
  std::uint64_t filled_ = 0, worked_ = 0, written_ = 0;
  bool stopped_ = false;
  std::exception_ptr error_;
};

// The stages one after the other, in one buffer.
void RunInTurn(const PipelineStages& stages, std::size_t pieceSize) {
  Piece piece;
  piece.data = NewBuffer(pieceSize);
  WipeOnExit<Piece> wipe(piece);
  do {
    Fill(stages, piece, pieceSize, -1);
    stages.work(piece.data.get(), piece.size, piece.last);
    stages.write(piece.data.get(), piece.size, piece.last);
  } while (!piece.last);
}

}  // namespace

__attribute__((noinline)) void ScrubStack() {
  char area[64 * 1024];
  SecureWipe(area, sizeof area);
}

int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

void RunPipeline(const PipelineStages& stages, std::size_t pieceSize, std::size_t pieces) {
  ScrubOnExit scrub;
  if (UsableProcessors() < 2) return RunInTurn(stages, pieceSize);
  Ring(stages, pieceSize, pieces).Run();
}
