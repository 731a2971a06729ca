// The editor's program entry: the session first, then the windows, then the
// message loop until the main window closes. A file named on the command line (as
// the file manager passes it) opens once the editor has started.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/editor_session.h"
#include "app/main_window.h"
#include "app/shell_support.h"
#include "common/user_folders.h"

namespace {

std::vector<std::string> Arguments(const QStringList& list) {
  std::vector<std::string> arguments;
  for (qsizetype i = 1; i < list.size(); ++i) arguments.push_back(list[i].toStdString());
  return arguments;
}

// Answers --help and --version, or refuses a bad command line; the exit status, or
// -1 when the editor is to start.
int Answer(const qm::CommandLine& line) {
  switch (line.action) {
    case qm::CommandLine::Action::Help:
      std::cout << qm::CommandLineHelp();
      return 0;
    case qm::CommandLine::Action::Version:
      std::cout << qm::kProgramVersionText << "\n";
      return 0;
    case qm::CommandLine::Action::Fail:
      std::cerr << "quillmarch: " << line.message << "\n" << qm::CommandLineHelp();
      return 2;
    case qm::CommandLine::Action::Start:
      break;
  }
  return -1;
}

// The application icon, drawn by the build in several sizes and built into the
// program, so a window shows it wherever the program was put.
QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/quillmarch-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  // Without the toolkit: it would refuse to start where there is no display.
  const qm::CommandLine::Action early = qm::AnswerWithoutDisplay({argv + 1, argv + argc});
  if (early != qm::CommandLine::Action::Start) return Answer({early, {}, {}});

  QApplication application(argc, argv);
  QApplication::setApplicationName("Quillmarch");
  // Ties the windows to the menu entry and its icon on desktops that ask.
  QGuiApplication::setDesktopFileName("quillmarch");
  QApplication::setWindowIcon(ApplicationIcon());
  // The toolkit has taken its own options out of the arguments by now.
  const qm::CommandLine line = qm::ParseCommandLine(Arguments(QApplication::arguments()));
  if (const int status = Answer(line); status >= 0) return status;

  qm::EditorSession session(qm::ProgramFolders::Discover(
      QDir::toNativeSeparators(QApplication::applicationDirPath()).toStdString()));
  qm::Twinviewform window(session);
  if (!line.file.empty())
    window.SetStartFile(QFileInfo(QString::fromStdString(line.file)).absoluteFilePath());
  window.show();
  return QApplication::exec();
}
