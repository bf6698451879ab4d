#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "crypto/wipe.h"

namespace {

// ---- SecureWipe ----

TEST(SecureWipe, FillsExactlyTheRangeGiven) {
  struct Case {
    std::size_t size;
    std::uint8_t fill;
  };
  for (const Case c : {Case{0, 0x00}, Case{1, 0x00}, Case{7, 0xFF}, Case{64, 0x00}, Case{100, 0xFF}}) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", fill " + std::to_string(c.fill));
    unsigned char buffer[128];
    for (unsigned char& b : buffer) b = 0x5A;
    SecureWipe(buffer + 8, c.size, c.fill);
    for (std::size_t i = 0; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], i >= 8 && i < 8 + c.size ? c.fill : 0x5A) << "byte " << i;
  }
}

// A destructor's wipe is the store an optimiser drops first: the object is gone right
// after it. The storage belongs to the test, so what the destructor left can be read.
TEST(SecureWipe, SurvivesTheEndOfTheObject) {
  struct Key {
    unsigned char bytes[32];
    ~Key() { SecureWipe(bytes, sizeof bytes); }
  };
  alignas(Key) unsigned char storage[sizeof(Key)];
  Key* key = new (storage) Key;
  for (unsigned char& b : key->bytes) b = 0xC3;
  key->~Key();
  for (unsigned char b : storage) ASSERT_EQ(b, 0);
}

// ---- Wipe of a string ----

// Heap blocks for the strings under test come from this arena and are never handed
// back, so the test can read every byte a string ever owned after it is gone.
alignas(std::max_align_t) unsigned char gArena[4096];
std::size_t gArenaUsed = 0;

template <class T>
struct ArenaAllocator {
  using value_type = T;
  ArenaAllocator() = default;
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = (n * sizeof(T) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                              alignof(std::max_align_t);
    if (bytes > sizeof gArena - gArenaUsed) throw std::bad_alloc();
    T* p = reinterpret_cast<T*>(gArena + gArenaUsed);
    gArenaUsed += bytes;
    return p;
  }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const ArenaAllocator<U>&) const noexcept {
    return true;
  }
};

using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;

// True when any four consecutive characters of secret appear in the memory.
bool HoldsAPieceOf(const unsigned char* memory, std::size_t size, std::string_view secret) {
  const std::string_view bytes(reinterpret_cast<const char*>(memory), size);
  for (std::size_t i = 0; i + 4 <= secret.size(); ++i)
    if (bytes.find(secret.substr(i, 4)) != std::string_view::npos) return true;
  return false;
}

struct StringCase {
  const char* name;
  std::string_view secret;
  std::size_t keep;  // characters left after cutting the string short before the wipe
};

// Short secrets live inside the string object, long ones on the heap; a string cut
// short keeps the rest of the secret in its spare capacity, where a wipe of size()
// bytes misses it.
const StringCase kStringCases[] = {
    {"short", "hunter2", 7},
    {"long", "correct horse battery staple", 28},
    {"cut short", "correct horse battery staple", 3},
    {"emptied", "correct horse battery staple", 0},
};

TEST(Wipe, ClearsTheWholeCapacityOfAString) {
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(c.name);
    gArenaUsed = 0;
    for (unsigned char& b : gArena) b = 0;
    alignas(ArenaString) unsigned char storage[sizeof(ArenaString)];
    auto* s = new (storage) ArenaString(c.secret.begin(), c.secret.end());
    s->resize(c.keep);
    const std::size_t capacity = s->capacity();

    Wipe(*s);
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(s->capacity(), capacity);  // the wipe went to the buffer the string keeps
    s->~ArenaString();
    EXPECT_FALSE(HoldsAPieceOf(storage, sizeof storage, c.secret));
    EXPECT_FALSE(HoldsAPieceOf(gArena, gArenaUsed, c.secret));
  }
}

TEST(Wipe, WipeOnExitWipesWhenTheScopeIsLeftByAnException) {
  gArenaUsed = 0;
  const std::string_view secret = "correct horse battery staple";
  ArenaString s(secret.begin(), secret.end());
  try {
    WipeOnExit wipe(s);
    throw std::runtime_error("failed on the way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(HoldsAPieceOf(gArena, gArenaUsed, secret));
}

}  // namespace
