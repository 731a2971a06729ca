/*
 * Builds the help window and reads the help folder's HTML pages. The contents list comes from the
 * links of the contents page, and script topics come from the named anchors of every page.
 * ShowPage is the one place pages are loaded: it shows a plain note when the contents page is
 * absent, and it fills the contents list when that is still empty. The viewer's sourceChanged
 * signal then retitles the window and moves the list's selection, so Back, Forward, links and list
 * clicks all leave the list on the page shown. Anchors are read once, when the first script topic
 * is asked for.
 */
#include "app/help_window.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell_support.h"

namespace qm {
namespace {

QString ReadHtml(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives an empty string, which the callers treat as a page with no
  // links or anchors.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // The decoder is chosen from the bytes themselves, such as a byte order mark or a charset the
  // page declares. An invalid decoder falls back to reading the bytes as UTF-8.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  return decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
}

// A link that stays inside the help folder: relative, with no scheme, naming a page
// rather than only an anchor of the current one.
bool IsHelpPageLink(const QUrl& url) {
  return url.isRelative() && url.scheme().isEmpty() && !url.path().isEmpty();
}

}  // namespace

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // Only an HTML page that failed to load is replaced. Images, other resource types and pages that
  // did load pass through from QTextBrowser unchanged.
  QVariant resource = QTextBrowser::loadResource(type, name);
  if (type == QTextDocument::HtmlResource && !resource.isValid()) {
    // A local URL shows only its file name. The name is escaped, so a '<' or '&' in it cannot
    // change the note's markup.
    const QString page =
        name.isLocalFile() ? QFileInfo(name.toLocalFile()).fileName() : name.toString();
    return QString(
               "<html><head><title>Page missing</title></head><body><p>The help page "
               "\"%1\" is missing from this installation.</p></body></html>")
        .arg(page.toHtmlEscaped());
  }
  return resource;
}

HelpWindow::HelpWindow(const QString& program_dir, QWidget* parent)
    : QWidget(parent, Qt::Window), program_dir_(program_dir) {
  setObjectName("HelpWindow");
  setWindowTitle("Quillmarch Help");

  BackButton = new QToolButton(this);
  BackButton->setObjectName("BackButton");
  BackButton->setText("Back");
  BackButton->setToolTip("Back To The Previous Page (Alt+Left)");
  BackButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  BackButton->setArrowType(Qt::LeftArrow);
  // Both history buttons start disabled. The backwardAvailable and forwardAvailable connections
  // below enable them once the viewer has somewhere to go.
  BackButton->setEnabled(false);

  ForwardButton = new QToolButton(this);
  ForwardButton->setObjectName("ForwardButton");
  ForwardButton->setText("Forward");
  ForwardButton->setToolTip("Forward To The Next Page (Alt+Right)");
  ForwardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ForwardButton->setArrowType(Qt::RightArrow);
  ForwardButton->setEnabled(false);

  ContentsButton = new QToolButton(this);
  ContentsButton->setObjectName("ContentsButton");
  ContentsButton->setText("Contents");
  ContentsButton->setToolTip("Show The Contents Page");

  ContentsList = new QListWidget(this);
  ContentsList->setObjectName("ContentsList");
  ContentsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ContentsList->setTextElideMode(Qt::ElideRight);

  Viewer = new HelpBrowser(this);
  Viewer->setObjectName("Viewer");
  // Links with a scheme open through the desktop rather than in the viewer; relative help links
  // still load here.
  Viewer->setOpenExternalLinks(true);

  connect(BackButton, &QToolButton::clicked, Viewer, &QTextBrowser::backward);
  connect(ForwardButton, &QToolButton::clicked, Viewer, &QTextBrowser::forward);
  connect(ContentsButton, &QToolButton::clicked, this, [this] { ShowPage(kContentsPage); });
  connect(Viewer, &QTextBrowser::backwardAvailable, BackButton, &QToolButton::setEnabled);
  connect(Viewer, &QTextBrowser::forwardAvailable, ForwardButton, &QToolButton::setEnabled);
  // Every change of page, whether from a link, Back, Forward or ShowPage, passes through
  // ViewerSourceChanged.
  connect(Viewer, &QTextBrowser::sourceChanged, this, &HelpWindow::ViewerSourceChanged);
  connect(ContentsList, &QListWidget::itemActivated, this, &HelpWindow::ContentsListClick);
  connect(ContentsList, &QListWidget::itemClicked, this, &HelpWindow::ContentsListClick);

  auto* back = new QShortcut(QKeySequence::Back, this);
  connect(back, &QShortcut::activated, Viewer, &QTextBrowser::backward);
  auto* forward = new QShortcut(QKeySequence::Forward, this);
  connect(forward, &QShortcut::activated, Viewer, &QTextBrowser::forward);
  // Escape is a shortcut on this window, so it closes the help window only while this window has
  // focus.
  auto* close_window = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close_window, &QShortcut::activated, this, &QWidget::close);

  auto* bar = new QHBoxLayout;
  bar->addWidget(BackButton);
  bar->addWidget(ForwardButton);
  bar->addWidget(ContentsButton);
  bar->addStretch(1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(ContentsList);
  splitter->addWidget(Viewer);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(splitter, 1);

  // Sizes follow the font's average character width, so the window grows with the system font. At
  // 7 px per character, the list starts at 238 px, the viewer at 700 px and the window 938 px
  // wide.
  const int em = fontMetrics().averageCharWidth();
  ContentsList->setMinimumWidth(em * 18);
  splitter->setSizes({em * 34, em * 100});
  resize(em * 134, fontMetrics().height() * 42);
}

QString HelpWindow::HelpFolder() const {
  return ProgramFile(program_dir_, "help");
}

bool HelpWindow::HelpInstalled() const {
  // The help counts as installed only when the contents page exists as a file; other pages may
  // still be missing, and HelpBrowser covers those.
  return QFileInfo(QDir(HelpFolder()).filePath(kContentsPage)).isFile();
}

// Each fragment of a text block carries a single format, so one link can arrive as several
// fragments. Consecutive fragments with the same href join their text into one entry. Any plain or
// outside fragment between them starts a fresh entry.
QList<HelpWindow::ContentsEntry> HelpWindow::PageLinks(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  QList<ContentsEntry> links;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QString previous_href;  // a link split over fragments (a bold word in it) is one link
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      const QString href = format.isAnchor() ? format.anchorHref() : QString();
      if (href.isEmpty()) {
        previous_href.clear();
        continue;
      }
      const QUrl url(href);
      if (!IsHelpPageLink(url)) {
        previous_href.clear();
        continue;
      }
      // previous_href is cleared at the start of each block, so two links to one page in separate
      // paragraphs stay two entries. links.last() exists here because previous_href is set only
      // after an append.
      if (href == previous_href) {
        links.last().title += fragment.text();
      } else {
        links.append(ContentsEntry{fragment.text(), url.path()});
      }
      previous_href = href;
    }
  }
  // Simplifying collapses the runs of spaces and line breaks that the joined fragments bring
  // along: " Tile\n tools " becomes "Tile tools".
  for (ContentsEntry& link : links) link.title = link.title.simplified();
  return links;
}

QStringList HelpWindow::LinkedPages(const QString& html) {
  QStringList pages;
  for (const ContentsEntry& link : PageLinks(html)) pages << link.page;
  return pages;
}

void HelpWindow::ReadContents() {
  // Rebuilds both the entries and the widget from scratch, so a contents page changed on disk is
  // picked up on the next call.
  contents_.clear();
  ContentsList->clear();
  // Without the help installed, the list stays empty; ShowPage reads it again on a later call once
  // the contents page is there.
  if (!HelpInstalled()) return;

  // The contents page itself comes first under the title "Contents". Links to it, and links to a
  // page already listed, are skipped, so each page is listed once, at its first link.
  contents_.append(ContentsEntry{"Contents", kContentsPage});
  for (const ContentsEntry& link :
       PageLinks(ReadHtml(QDir(HelpFolder()).filePath(kContentsPage)))) {
    const bool listed = std::any_of(contents_.begin(), contents_.end(),
                                    [&](const ContentsEntry& e) { return e.page == link.page; });
    if (!listed) contents_.append(link);
  }
  for (const ContentsEntry& entry : contents_) {
    auto* item = new QListWidgetItem(entry.title, ContentsList);
    // The page's file name is kept as user data; ContentsListClick and ViewerSourceChanged match
    // on it.
    item->setData(Qt::UserRole, entry.page);
  }
}

void HelpWindow::ShowMissingHelp() {
  // Clearing the history disables Back and Forward through the viewer's signals. The title is
  // reset as well, because it may still name the last page shown.
  Viewer->clearHistory();
  Viewer->setPlainText(
      QString("The help pages are not installed. They belong in the folder \"%1\".")
          .arg(QDir::toNativeSeparators(HelpFolder())));
  setWindowTitle("Quillmarch Help");
}

void HelpWindow::ReadAnchors() {
  // Set before reading and cleared nowhere in this window, so the pages are scanned once. A page
  // added to the folder afterwards is not searched.
  anchors_read_ = true;
  const QDir folder(HelpFolder());
  // The script pages first: a name they explain wins over the same name elsewhere.
  QStringList pages = folder.entryList({"script*.htm"}, QDir::Files, QDir::Name);
  // The second listing includes the script pages again; the contains check keeps each page once
  // and keeps the script pages in front.
  for (const QString& page : folder.entryList({"*.htm"}, QDir::Files, QDir::Name))
    if (!pages.contains(page)) pages << page;
  // Matches only a double-quoted name directly after "<a", with any letter case: <A
  // NAME="MapSize"> gives the key "mapsize" and the place {page, "MapSize"}.
  static const QRegularExpression kAnchor(R"re(<a\s+name\s*=\s*"([^"]+)")re",
                                          QRegularExpression::CaseInsensitiveOption);
  for (const QString& page : pages) {
    const QString html = ReadHtml(folder.filePath(page));
    for (auto it = kAnchor.globalMatch(html); it.hasNext();) {
      const QString name = it.next().captured(1);
      // The first page holding a name keeps it, so the order built above decides which page
      // explains a name found in two of them.
      if (!anchors_.contains(name.toLower())) anchors_.insert(name.toLower(), {page, name});
    }
  }
}

void HelpWindow::Present() {
  // Show, raise and activate together bring the window forward when it is already open behind the
  // main window, as well as when it is hidden.
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowContents() {
  // Rereads the contents page each time before showing it, so the list follows the pages as they
  // are on disk.
  ReadContents();
  ShowPage(kContentsPage);
  Present();
}

void HelpWindow::ShowScriptTopic(const QString& word) {
  if (!anchors_read_) ReadAnchors();
  // The trimmed, lower-cased word matches the keys ReadAnchors made: " MAPSIZE " finds "mapsize".
  const auto found = anchors_.constFind(word.trimmed().toLower());
  if (found != anchors_.constEnd())
    ShowPage(found->page, found->anchor);
  else
    ShowPage(kScriptIdePage);
  Present();
}

void HelpWindow::ShowPage(const QString& page, const QString& anchor) {
  if (!HelpInstalled()) {
    ShowMissingHelp();
    return;
  }
  if (contents_.isEmpty()) ReadContents();
  // The page is opened as a local file URL, so relative links and images in it resolve against the
  // help folder.
  QUrl url = QUrl::fromLocalFile(QDir(HelpFolder()).filePath(page));
  // The fragment is the anchor as the page spells it, which the viewer scrolls to.
  if (!anchor.isEmpty()) url.setFragment(anchor);
  Viewer->setSource(url);
}

void HelpWindow::showEvent(QShowEvent* event) {
  // placed_ is set after the first placing, so later shows leave the window where it is.
  if (!placed_) {
    FitOnScreen(this);
    CentreOnScreen(this);
    placed_ = true;
  }
  QWidget::showEvent(event);
}

void HelpWindow::ContentsListClick(QListWidgetItem* item) {
  if (!item) return;
  // A click can count as an activation too; the page already shown is not
  // loaded a second time.
  const QString page = item->data(Qt::UserRole).toString();
  // Compares file names only, which are what the list stores; the viewer's fragment is not part of
  // the local file path, so "index.htm#top" being shown counts as index.htm.
  if (QFileInfo(Viewer->source().toLocalFile()).fileName() == page) return;
  ShowPage(page);
}

void HelpWindow::ViewerSourceChanged(const QUrl& source) {
  // The title comes from the page's <title>; a page without one leaves the plain program title.
  const QString title = Viewer->documentTitle();
  setWindowTitle(title.isEmpty() ? QString("Quillmarch Help")
                                 : QString("Quillmarch Help - %1").arg(title));
  // Keep the contents list on the page being read, whichever way it was reached.
  const QString page = QFileInfo(source.toLocalFile()).fileName();
  // Blocks the list's signals while its selection is set, so moving the selection here sends
  // nothing out. A page that is not in the list leaves no row selected after clearSelection.
  const QSignalBlocker quiet(ContentsList);
  ContentsList->clearSelection();
  for (int row = 0; row < ContentsList->count(); ++row) {
    QListWidgetItem* item = ContentsList->item(row);
    if (item->data(Qt::UserRole).toString() == page) {
      ContentsList->setCurrentItem(item);
      break;
    }
  }
}

}  // namespace qm
