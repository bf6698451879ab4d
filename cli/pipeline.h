// A bounded pipeline over two cores for whole-text encryption, and a writer thread for
// decryption (PieceWriter, below). The calling thread runs the one stage that cannot
// be split (the CBC chain: every block waits for the one before it); a reader thread
// reads the input into pieces ahead of it, and a writer thread finishes and writes the
// pieces behind it. Everything but the chain then overlaps the chain, so a run takes
// about as long as the chain alone instead of the sum of all the stages. Reading and
// writing have threads of their own because a write into fresh page-cache pages can
// take several pieces' time: on one thread, the next piece's read waited behind it and
// the chain ran dry.
//
// The pieces go through a ring of a few fixed buffers, so memory stays bounded whatever
// the input's size, and they are worked and written strictly in order, so the output
// is byte for byte what the stages give one piece after the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PipelineStages {
  // Reader thread: one read of up to size bytes; 0 only at the end of the input. Each
  // piece is filled whole before it goes on, so every piece but the last has the full
  // piece size.
  std::function<std::size_t(char* buffer, std::size_t size)> read;
  // The descriptor read takes its bytes from, or -1. Before each read the second
  // thread waits on it beside a stop signal, so that a failure in work does not wait
  // for more input from a pipe or a terminal that may never come.
  int readFd = -1;
  // Calling thread, piece by piece in order: works the piece in place.
  std::function<void(char* data, std::size_t size, bool last)> work;
  // Writer thread, piece by piece in order, after work.
  std::function<void(const char* data, std::size_t size, bool last)> write;
};

// Runs the stages until the last piece is written, and wipes the pieces (they held
// plain text) on every path. An exception from a stage stops every thread and is
// rethrown here, with nothing written after the piece that failed. Where the process
// may use only one processor, the stages run in turn on the calling thread: two
// threads on one core would only add switches between them.
void RunPipeline(const PipelineStages& stages, std::size_t pieceSize, std::size_t pieces);

// A piece of decrypted text on its way out: its bytes, and their UTF-8 when the text is
// in another code page.
struct TextPiece {
  std::string bytes, utf8;
  bool last = false;
};

// Writes pieces in order on a thread of its own, behind the thread that makes them,
// through a ring of a few buffers: writing into fresh page-cache pages costs about two
// thirds of what a decryption's other steps cost, and the two then overlap. The calling
// thread fills the piece Next gives and hands it on with Send; Finish waits until the
// last one is written. A failure of the writer is rethrown by the next Next, Send or
// Finish; a failure on the calling thread stops the writer when the PieceWriter goes,
// with nothing written after the piece it was writing. The buffers have the capacities
// given and must not grow (a buffer that grew would leave a freed copy of plain text);
// they are wiped at the end. Without ownThread, or where the process may use one
// processor only, Send writes on the calling thread, from one buffer.
class PieceWriter {
 public:
  PieceWriter(std::function<void(TextPiece&)> write, bool ownThread, std::size_t pieces, std::size_t bytesCapacity,
              std::size_t utf8Capacity);
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // The next piece to fill, emptied; waits until the writer is done with it.
  TextPiece& Next();
  void Send();
  void Finish();

 private:
  class Thread;
  void Write();
  void Stop(std::exception_ptr error);

  std::function<void(TextPiece&)> write_;
  std::vector<TextPiece> pieces_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t sent_ = 0, written_ = 0;  // piece n lives in buffer n % pieces
  bool stopped_ = false;
  std::exception_ptr error_;
  std::unique_ptr<Thread> thread_;  // null on one processor
};

// Wipes the stack below the caller, where the callees ran: plain text passes through
// the registers, and a lazy binding or a signal saves those on the stack.
void ScrubStack();

// Scrubs the stack when the scope ends, however it ends.
struct ScrubOnExit {
  ~ScrubOnExit() { ScrubStack(); }
};

// The number of processors this process may run on.
int UsableProcessors();
