#include "app/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "app/platform/application.h"

namespace {

const char* const kHelp =
    "Usage: memocrypt [--help | --version] [Qt options]\n"
    "\n"
    "Opens the window that encrypts and decrypts the text of text boxes with a\n"
    "password: the whole text as one Base64 line, or every line as its own.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style NAME, pass on to Qt.\n"
    "\n"
    "Environment:\n"
    "  MEMOCRYPT_ENCODING  code page of the boxes for this run, an iconv name such as\n"
    "                      CP949 (default: the one chosen in the window, else the\n"
    "                      locale's character set); a name with anything but letters,\n"
    "                      digits and - _ . : (//TRANSLIT, ...) is refused\n"
    "  MEMOCRYPT_CPU       \"portable\" turns the hardware-accelerated paths off\n"
    "\n"
    "Without a display, memocrypt-cli does the same work. See memocrypt(1).\n";

// A message Qt gave while the display was being opened, with copies of its context.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage>* held = nullptr;

// The line for a window system that could not be started, from what Qt said on the way.
std::string FailureLine(const QString& fatal) {
  const char* const advice = "; memocrypt-cli does the same work without one";
  for (const HeldMessage& m : *held) {
    // The X platform: "could not connect to display NAME".
    static const QString kX = QStringLiteral("connect to display");
    const qsizetype at = m.text.indexOf(kX);
    if (at >= 0) {
      const QString name = m.text.mid(at + kX.size()).trimmed();
      if (name.isEmpty()) return std::string("cannot open an X display: DISPLAY is not set") + advice;
      return "cannot open the X display \"" + name.toStdString() + "\" (DISPLAY)" + advice;
    }
    // The Wayland platform: "Failed to create wl_display (...)".
    if (m.text.contains(QStringLiteral("wl_display"))) {
      const char* name = std::getenv("WAYLAND_DISPLAY");
      return std::string("cannot open the Wayland display \"") + (name ? name : "wayland-0") +
             "\" (WAYLAND_DISPLAY)" + advice;
    }
  }
  // Anything else (a missing or broken platform plugin): Qt's own first line.
  QString first = fatal.section(u'\n', 0, 0).trimmed();
  return "cannot start the window system: " + first.toLocal8Bit().toStdString();
}

// Holds Qt's messages while the display is opened; a fatal one ends the process with
// one line of ours instead of Qt's abort.
void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = "memocrypt: " + FailureLine(text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  held->push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                   context.category ? context.category : "", context.line, text});
}

}  // namespace

std::optional<int> RunOwnOptions(int argc, const char* const* argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kHelp, out);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::fputs("memocrypt " MEMOCRYPT_VERSION "\n", out);
      return 0;
    }
  }
  return std::nullopt;
}

void OpenDisplay(TApplication& application) {
  std::vector<HeldMessage> messages;
  held = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(Hold);
  try {
    application.Initialize();
  } catch (...) {
    // Raised again, and shown, when the program's start-up calls Initialize.
  }
  qInstallMessageHandler(previous);
  held = nullptr;
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    qt_message_output(m.type, context, m.text);
  }
}
