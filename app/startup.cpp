#include "app/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "app/platform/application.h"
#include "messages/catalogue.h"

namespace {

// A message Qt gave while the display was being opened, with copies of its context.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage>* held = nullptr;
Language heldLanguage = Language::English;  // the language of the failure line, while held

// The line for a window system that could not be started, from what Qt said on the way.
std::string FailureLine(const QString& fatal, Language language) {
  for (const HeldMessage& m : *held) {
    // The X platform says, in its category, that it could not connect to the display
    // DISPLAY names.
    if (m.category == "qt.qpa.xcb" && m.text.contains(QStringLiteral("display"))) {
      const char* name = std::getenv("DISPLAY");
      if (name == nullptr || *name == '\0') return Text(language, Msg::NoXDisplaySet);
      return Text(language, Msg::XDisplayFailed, {{"display", name}});
    }
    // The Wayland platform names the wl_display it failed to create.
    if (m.text.contains(QStringLiteral("wl_display"))) {
      const char* name = std::getenv("WAYLAND_DISPLAY");
      return Text(language, Msg::WaylandDisplayFailed, {{"display", name ? name : "wayland-0"}});
    }
  }
  // Anything else (a missing or broken platform plugin): Qt's own first line.
  QString first = fatal.section(u'\n', 0, 0).trimmed();
  return Text(language, Msg::WindowSystemFailed, {{"reason", first.toLocal8Bit().toStdString()}});
}

// Holds Qt's messages while the display is opened; a fatal one ends the process with
// one line of ours instead of Qt's abort.
void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = "memocrypt: " + FailureLine(text, heldLanguage) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  held->push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                   context.category ? context.category : "", context.line, text});
}

}  // namespace

std::optional<int> RunOwnOptions(int argc, const char* const* argv, std::FILE* out, Language language) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(Text(language, Msg::WindowHelp).c_str(), out);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::fputs("memocrypt " MEMOCRYPT_VERSION "\n", out);
      return 0;
    }
  }
  return std::nullopt;
}

void OpenDisplay(TApplication& application, Language language) {
  std::vector<HeldMessage> messages;
  held = &messages;
  heldLanguage = language;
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
