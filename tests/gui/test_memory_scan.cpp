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

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <QCheckBox>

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

  void Add(const char* name, const void* bytes, std::size_t size) { Put(count++, name, bytes, size); }
  // Puts the needle in slot i, in place of the one there.
  void Put(int i, const char* name, const void* bytes, std::size_t size) {
    Needle& n = needles[i];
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

// The search after step: the probe, the last needle, must be found, and no other.
void ExpectNothingLeft(MemoryScan& scan, const char* step) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QString log;
  const std::vector<int> hits = scan.Run(log);
  QVERIFY2(hits.back() > 0, "the planted probe was not found: the search does not see the heap");
  for (std::size_t i = 0; i + 1 < hits.size(); ++i)
    QVERIFY2(hits[i] == 0, qPrintable(QStringLiteral("after %1:\n").arg(step) + log));
}

// An age text's two keys, computed with OpenSSL from its armor and passphrase: scrypt's
// wrapping key, and the file key its stanza wraps. Written straight into slots from and
// from + 1 of the area, so no copy of them stays with the test.
void AddAgeKeys(ScanArea& area, int from, const QString& armor, const char* passphrase) {
  QStringList lines = armor.split(u'\n', Qt::SkipEmptyParts);
  const QByteArray binary = QByteArray::fromBase64(lines.mid(1, lines.size() - 2).join(QString()).toLatin1());
  const QList<QByteArray> header = binary.split('\n');
  const QList<QByteArray> stanza = header[1].split(' ');  // -> scrypt SALT FACTOR
  const QByteArray salt = "age-encryption.org/v1/scrypt" + QByteArray::fromBase64(stanza[2]);
  const QByteArray body = QByteArray::fromBase64(header[2]);
  unsigned char key[32], fileKey[16];
  const int ok = EVP_PBE_scrypt(passphrase, std::strlen(passphrase), reinterpret_cast<const unsigned char*>(salt.data()),
                                static_cast<std::size_t>(salt.size()), std::uint64_t{1} << stanza[3].toInt(), 8, 1, 0,
                                key, sizeof key);
  if (ok != 1 || body.size() != 32) qFatal("cannot derive the age text's keys");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const unsigned char nonce[12] = {};
  int n = 0;
  EVP_DecryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key, nonce);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, const_cast<char*>(body.data() + 16));
  EVP_DecryptUpdate(ctx, fileKey, &n, reinterpret_cast<const unsigned char*>(body.data()), 16);
  if (EVP_DecryptFinal_ex(ctx, fileKey + n, &n) != 1) qFatal("cannot unwrap the age text's file key");
  EVP_CIPHER_CTX_free(ctx);
  area.Put(from, "age wrapping key, first half", key, 16);
  area.Put(from + 1, "age file key", fileKey, 16);
  explicit_bzero(key, sizeof key);
  explicit_bzero(fileKey, sizeof fileKey);
}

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
    auto expectNothingLeft = [&scan](const char* step) { ExpectNothingLeft(scan, step); };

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

  // The age commands: Button1 and Button2 in age, and an old text moved to age under a
  // new passphrase. Searched besides the secrets typed and the plain text: each age
  // text's scrypt key and file key, which only the passphrase and the text give.
  void ageCommandsLeaveNoSecret() {
    if (kAddressSanitizer)
      QSKIP("the address sanitizer keeps freed blocks and its own copies; the plain build runs the scan");
    MemoryScan scan;
    ScanArea& area = scan.Area();
    area.Add("passphrase", kPassword + 16, std::strlen(kPassword) - 16);
    area.Add("new passphrase", kPassphrase + 16, std::strlen(kPassphrase) - 16);
    area.Add("plain text", kMarker + 16, std::strlen(kMarker) - 16);
    area.Add("", "", 0);  // the keys' slots, filled once a text is made
    area.Add("", "", 0);
    std::string probe = "PLANTED-PROBE-" + std::to_string(getpid());
    area.Add("probe", probe.data(), probe.size());
    auto expectNothingLeft = [&scan](const char* step) { ExpectNothingLeft(scan, step); };

    form->AgeWorkFactor = 10;
    form->TextFormat->setCurrentIndex(form->TextFormat->findData("age"));
    const QString plain = QString::fromUtf8(kMarker) + QStringLiteral("\nsecond line");
    SetMemo(memo1, "");
    Type(memo1, plain);
    Type(password, QString::fromUtf8(kPassword));
    Click("Button1");
    AddAgeKeys(area, 3, memo2->toPlainText(), kPassword);
    expectNothingLeft("Button1 in age");
    if (QTest::currentTestFailed()) return;
    Click("Button2");
    QCOMPARE(memo3->toPlainText(), plain);
    expectNothingLeft("Button2 on an age text");
    if (QTest::currentTestFailed()) return;

    TMC_rijndael cipher;
    memo2->setPlainText(QString::fromStdString(EncryptWholeText(cipher, Utf8(plain), kPassword)));
    Click("Button2");
    {
      ModalAnswer answer([](QWidget* modal) {
        for (const char* field : {"NewPassphrase", "NewPassphraseAgain"})
          Type(modal->findChild<QLineEdit*>(field), QString::fromUtf8(kPassphrase));
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      });
      QTest::mouseClick(Find<QPushButton>("StatusAction"), Qt::LeftButton);
      QCOMPARE(answer.count, 1);
    }
    QVERIFY(memo2->toPlainText().startsWith("-----BEGIN AGE"));
    AddAgeKeys(area, 3, memo2->toPlainText(), kPassphrase);
    expectNothingLeft("Re-encrypt as age");
  }
};

int main(int argc, char** argv) { return RunWindowTest<MemoryScanTest>(argc, argv); }

#include "test_memory_scan.moc"
