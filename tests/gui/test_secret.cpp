// The wipes of the Qt strings a password passes through on its way to the commands.
#include <QTest>

#include "app/platform/secret.h"

namespace {

// Every unit of the block behind s, the room before and after its text included.
template <class String>
bool BlockIsZero(String& s) {
  auto& d = s.data_ptr();
  const auto* begin = d.data() - d.freeSpaceAtBegin();
  const qsizetype units = d.freeSpaceAtBegin() + d.size + d.freeSpaceAtEnd();
  for (qsizetype i = 0; i < units; ++i)
    if (begin[i] != 0) return false;
  return true;
}

}  // namespace

class SecretTest : public QObject {
  Q_OBJECT

 private slots:
  // Cut at both ends, the text leaves characters before and after it in the block:
  // those are wiped too. The block stays alive for inspection (WipeAllocation frees
  // nothing).
  void wipesTheWholeBlock() {
    QString text = QStringLiteral("old passphrase, kept in the block");
    text.detach();
    text.remove(0, 4);
    text.chop(10);
    QVERIFY(text.data_ptr().freeSpaceAtBegin() > 0);
    WipeAllocation(text.data_ptr());
    QVERIFY(BlockIsZero(text));

    QByteArray bytes("old passphrase, kept in the block");
    bytes.remove(0, 4);
    bytes.chop(10);
    WipeAllocation(bytes.data_ptr());
    QVERIFY(BlockIsZero(bytes));
  }

  // A widget's text shares its buffer: Wipe lets go of its own share and leaves the
  // widget's text alone; WipeShared clears it through the copy.
  void sharedBuffers() {
    QString held = QString::fromUtf8("typed passphrase");
    QString copy = held;
    Wipe(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(held, QString::fromUtf8("typed passphrase"));

    copy = held;
    WipeShared(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(held.size(), 16);
    QVERIFY(BlockIsZero(held));
  }

  // Static data (a literal) is read-only and was never typed: left as it is, no crash.
  void literalsAreLeftAlone() {
    QString literal = QStringLiteral("not typed");
    WipeShared(literal);
    QVERIFY(literal.isEmpty());
    QByteArray raw = QByteArray::fromRawData("raw", 3);
    Wipe(raw);
    QVERIFY(raw.isEmpty());
  }
};

QTEST_APPLESS_MAIN(SecretTest)

#include "test_secret.moc"
