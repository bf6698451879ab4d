// A bounded pipeline over two cores for whole-text encryption. The calling thread runs
// the one stage that cannot be split (the CBC chain: every block waits for the one
// before it); a reader thread reads the input into pieces ahead of it, and a writer
// thread finishes and writes the pieces behind it. Everything but the chain then
// overlaps the chain, so a run takes about as long as the chain alone instead of the
// sum of all the stages. Reading and writing have threads of their own because a write
// into fresh page-cache pages can take several pieces' time: on one thread, the next
// piece's read waited behind it and the chain ran dry.
//
// The pieces go through a ring of a few fixed buffers, so memory stays bounded whatever
// the input's size, and they are worked and written strictly in order, so the output
// is byte for byte what the stages give one piece after the other.
#pragma once

#include <cstddef>
#include <functional>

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

// Wipes the stack below the caller, where the callees ran: plain text passes through
// the registers, and a lazy binding or a signal saves those on the stack.
void ScrubStack();

// Scrubs the stack when the scope ends, however it ends.
struct ScrubOnExit {
  ~ScrubOnExit() { ScrubStack(); }
};

// The number of processors this process may run on.
int UsableProcessors();
