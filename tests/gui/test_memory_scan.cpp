// What the window leaves in memory after each of its four commands: every writable
// mapping of this process is read through /proc/self/mem and searched for the password
// and the passphrase as the commands saw them (bytes in the code page), the keys made
// from them (SHA-256 and SHA-1, here by OpenSSL) and a marker from the plain text in
// the code page. None may be left. The boxes themselves hold UTF-16, which is not
// searched. A string planted on the heap must be found, which shows that the search
// sees the process's memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/gui/window_test.h"
#include "tests/support/sanitizer.h"

namespace {

const char kPassword[] = "비밀-a whole-text password 7Q";
const char kPassphrase[] = "줄-a line passphrase, 3Z";
const char kMarker[] = "평문-a plain-text marker 41c9";
// The same in CP949: 비밀 BA F1 B9 D0, 줄 C1 D9, 평문 C6 F2 B9 AE.
const char kPasswordCp949[] = "\xba\xf1\xb9\xd0-a whole-text password 7Q";
const char kPassphraseCp949[] = "\xc1\xd9-a line passphrase, 3Z";
const char kMarkerCp949[] = "\xc6\xf2\xb9\xae-a plain-text marker 41c9";

// Where the search keeps what it looks for and what it reads: one mapping of its own,
// whose addresses are left out of the results, so the test's own copies never count.
struct ScanArea {
  struct Needle {
    char name[32];
    std::size_t size;
    unsigned char bytes[48];
  };
  Needle needles[8];
  int count = 0;
  static constexpr std::size_t kChunk = 1 << 20;
  unsigned char chunk[kChunk + 64];

  void Add(const char* name, const void* bytes, std::size_t size) {
    Needle& n = needles[count++];
    std::snprintf(n.name, sizeof n.name, "%s", name);
    n.size = size;
    std::memcpy(n.bytes, bytes, size);
  }
};

class MemoryScan {
 public:
  MemoryScan() {
    void* p = mmap(nullptr, sizeof(ScanArea), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) qFatal("mmap failed");
    area_ = new (p) ScanArea;
  }
  ~MemoryScan() {
    explicit_bzero(area_, sizeof(ScanArea));
    munmap(area_, sizeof(ScanArea));
  }
  MemoryScan(const MemoryScan&) = delete;
  MemoryScan& operator=(const MemoryScan&) = delete;

  ScanArea& Area() { return *area_; }

  // Hits per needle, and a line for each hit: its address and the mapping it is in.
  std::vector<int> Run(QString& log) {
    std::vector<int> hits(static_cast<std::size_t>(area_->count), 0);
    const int mem = open("/proc/self/mem", O_RDONLY);
    if (mem < 0) qFatal("cannot open /proc/self/mem");
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto ownBegin = reinterpret_cast<std::uintptr_t>(area_);
    const auto ownEnd = ownBegin + sizeof(ScanArea);
    while (std::getline(maps, line)) {
      std::istringstream fields(line);
      std::string range, perms;
      fields >> range >> perms;
      if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
      if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos) continue;
      const std::uintptr_t begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
      const std::uintptr_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
      // Chunks overlap by 63 bytes, so a needle that straddles two is still seen whole.
      for (std::uintptr_t at = begin; at < end;) {
        const std::size_t want = std::min<std::uintptr_t>(ScanArea::kChunk + 63, end - at);
        const ssize_t got = pread(mem, area_->chunk, want, static_cast<off_t>(at));
        if (got <= 0) break;
        for (int i = 0; i < area_->count; ++i) {
          const ScanArea::Needle& n = area_->needles[i];
          const unsigned char* from = area_->chunk;
          const unsigned char* const stop = area_->chunk + got;
          while (const void* hit = memmem(from, static_cast<std::size_t>(stop - from), n.bytes, n.size)) {
            const auto* h = static_cast<const unsigned char*>(hit);
            const std::uintptr_t address = at + static_cast<std::uintptr_t>(h - area_->chunk);
            from = h + 1;
            if (address >= ownBegin && address < ownEnd) continue;
            // A hit in the overlap is counted by the next chunk.
            if (static_cast<std::size_t>(h - area_->chunk) + n.size > ScanArea::kChunk + 63) continue;
            if (static_cast<std::size_t>(h - area_->chunk) >= ScanArea::kChunk && at + ScanArea::kChunk < end)
              continue;
            ++hits[static_cast<std::size_t>(i)];
            log += QStringLiteral("%1 at 0x%2 in %3\n")
                       .arg(QString::fromLatin1(n.name))
                       .arg(address, 0, 16)
                       .arg(QString::fromStdString(line));
          }
        }
        at += std::min<std::uintptr_t>(ScanArea::kChunk, end - at);
      }
    }
    close(mem);
    return hits;
  }

 private:
  ScanArea* area_;
};

}  // namespace

class MemoryScanTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private slots:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  // The needles come straight from read-only literals: a copy of them anywhere
  // writable (a test table's, say) would be found as well.
  void commandsLeaveNoSecret_data() {
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<bool>("longLine");
    QTest::newRow("UTF-8") << "UTF-8" << false;
    QTest::newRow("CP949") << "CP949" << false;
    // A line longer than the room left in the piece the decrypted lines gather in.
    QTest::newRow("UTF-8, a line past a piece") << "UTF-8" << true;
  }
  void commandsLeaveNoSecret() {
    if (kAddressSanitizer)
      QSKIP("the address sanitizer keeps freed blocks and its own copies; the plain build runs the scan");
    QFETCH(QString, codePage);
    QFETCH(bool, longLine);
    const bool cp949 = codePage == u"CP949";
    const char* passwordBytes = cp949 ? kPasswordCp949 : kPassword;
    const char* passphraseBytes = cp949 ? kPassphraseCp949 : kPassphrase;
    MemoryScan scan;
    {
      ScanArea& area = scan.Area();
      // A freed block's first 16 bytes take the allocator's list pointers, so texts
      // are looked for by what follows them.
      area.Add("password", passwordBytes + 16, std::strlen(passwordBytes) - 16);
      area.Add("passphrase", passphraseBytes + 16, std::strlen(passphraseBytes) - 16);
      const char* marker = cp949 ? kMarkerCp949 : kMarker;
      area.Add("plain text", marker + 16, std::strlen(marker) - 16);
      unsigned char digest[SHA256_DIGEST_LENGTH];
      SHA256(reinterpret_cast<const unsigned char*>(passwordBytes), std::strlen(passwordBytes), digest);
      area.Add("whole-text key, first half", digest, 16);
      area.Add("whole-text key, second half", digest + 16, 16);
      SHA1(reinterpret_cast<const unsigned char*>(passphraseBytes), std::strlen(passphraseBytes), digest);
      area.Add("line key, first 16 bytes", digest, 16);
      explicit_bzero(digest, sizeof digest);
    }

    // The heap copy the search must find.
    std::string probe = "PLANTED-PROBE-";
    probe += std::to_string(getpid());
    scan.Area().Add("probe", probe.data(), probe.size());

    // Searched after every command: a copy left by one is often reused by the next.
    auto expectNothingLeft = [&scan](const char* step) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      QString log;
      const std::vector<int> hits = scan.Run(log);
      const ScanArea& area = scan.Area();
      QVERIFY2(hits.back() > 0, "the planted probe was not found: the search does not see the heap");
      for (int i = 0; i + 1 < area.count; ++i)
        QVERIFY2(hits[static_cast<std::size_t>(i)] == 0, qPrintable(QStringLiteral("after %1:\n").arg(step) + log));
    };

    form->TextCodePage().Select(codePage.toStdString());
    const QString plain = QString::fromUtf8(kMarker) + QStringLiteral("\nsecond line, ") +
                          (longLine ? QString(1 << 21, u'x') : QString()) + QString::fromUtf8(kMarker);
    SetMemo(memo1, "");
    if (longLine) {
      SetMemo(memo1, plain);  // typed, it would take minutes
    } else {
      Type(memo1, plain);
    }
    Type(password, QString::fromUtf8(kPassword));
    Click("Button1");
    expectNothingLeft("Button1");
    if (QTest::currentTestFailed()) return;
    Click("Button2");
    QCOMPARE(memo3->toPlainText(), plain);
    expectNothingLeft("Button2");
    if (QTest::currentTestFailed()) return;
    SetMemo(memo2, "");
    SetMemo(memo3, "");
    {
      ModalAnswer answer(EnterPassphrase(QString::fromUtf8(kPassphrase)));
      Click("Button3");
      QCOMPARE(answer.count, 1);
    }
    expectNothingLeft("Button3");
    if (QTest::currentTestFailed()) return;
    {
      ModalAnswer answer(EnterPassphrase(QString::fromUtf8(kPassphrase)));
      Click("Button4");
      QCOMPARE(answer.count, 1);
    }
    QCOMPARE(memo3->toPlainText(), plain + u'\n');
    expectNothingLeft("Button4");
  }
};

int main(int argc, char** argv) { return RunWindowTest<MemoryScanTest>(argc, argv); }

#include "test_memory_scan.moc"
