#include "UnitMain.h"

#include <QApplication>
#include <QByteArrayView>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "desktop_join.h"
#include "layout.h"
#include "start_up.h"
#include "texts.h"
#include "window_place.h"

namespace {

QRect RectOf(const TPlace& Place) {
    return QRect(Place.Left, Place.Top, Place.Width, Place.Height);
}

// Items 13 pixels high, whatever the style would make of them.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), Layout::ListItemHeight);
    }
};

TPlace PlaceOf(const QRect& Rect) {
    return {Rect.x(), Rect.y(), Rect.width(), Rect.height()};
}

// The smallest outer size a dialog of Qt's takes.
QSize LeastOuter(const QWidget* Dialog) {
    const QSize frame = Dialog->frameGeometry().size() - Dialog->size();
    return Dialog->minimumSizeHint().expandedTo(Dialog->minimumSize()) + frame;
}

// Dialog's frame put at Place, by a resize and a move where either changes.
void PutAt(QWidget* Dialog, const TPlace& Place) {
    const QSize frame = Dialog->frameGeometry().size() - Dialog->size();
    if (Place.Width != Dialog->frameGeometry().width() || Place.Height != Dialog->frameGeometry().height())
        Dialog->resize(Place.Width - frame.width(), Place.Height - frame.height());
    if (Place.Left != Dialog->frameGeometry().x() || Place.Top != Dialog->frameGeometry().y())
        Dialog->move(Place.Left, Place.Top);
}

// Dialog placed where the core puts a dialog whose frame stands at Outer
// on its screen: moved, and shrunk where it can be, into the available area.
void PlaceOnItsScreen(QWidget* Dialog, const QRect& Outer) {
    const QScreen* screen = Dialog->screen();
    if (screen == nullptr)
        return;
    const QSize least = LeastOuter(Dialog);
    PutAt(Dialog,
          PlaceDialog(PlaceOf(screen->availableGeometry()), PlaceOf(Outer), least.width(), least.height()));
}

// Keeps a dialog of Qt's own inside its screen whenever it is shown or its
// size settles: a file dialog's own size can be more than a small or
// scaled screen holds.
class TKeepOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show || Event->type() == QEvent::Resize) {
            auto* dialog = static_cast<QWidget*>(Watched);
            PlaceOnItsScreen(dialog, dialog->frameGeometry());
        }
        return false;
    }
};

// A message box centred on the screen rather than on its parent, with the
// one button "OK" and room for its whole title. Its size settles only as it
// is shown, and it cannot be resized by hand, so it is centred again
// whenever the size changes.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(const QString& Title, const QString& Text, QWidget* Parent)
        : QMessageBox(QMessageBox::NoIcon, Title, Text, QMessageBox::NoButton, Parent) {
        addButton(QString::fromUtf8(Texts::MessageOk), QMessageBox::AcceptRole);
        // The title bar also holds the window's icon and buttons; the box
        // sizes itself to its text alone unless its layout asks for more.
        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        const int width = QFontMetrics(titleFont).horizontalAdvance(Title) +
                          5 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                          0, 1, grid->columnCount());
    }

protected:
    void showEvent(QShowEvent* Event) override {
        QMessageBox::showEvent(Event);
        Centre();
    }
    void resizeEvent(QResizeEvent* Event) override {
        QMessageBox::resizeEvent(Event);
        Centre();
    }

private:
    void Centre() {
        if (screen() == nullptr)
            return;
        const QSize outer = frameGeometry().size();
        const QSize least = LeastOuter(this);
        PutAt(this, PlaceMessage(PlaceOf(screen()->availableGeometry()), outer.width(), outer.height(),
                                 least.width(), least.height()));
    }
};

// Enter on a focused button presses it, as Space does.
class TEnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        static_cast<QAbstractButton*>(Watched)->click();
        return true;
    }
};

std::string ToUtf8(const QString& Text) {
    return Text.toStdString();
}

QString FromUtf8(const std::string& Text) {
    return QString::fromStdString(Text);
}

// A list entry whose path is not valid UTF-8 keeps the path's own bytes here;
// its text then only shows the name, with a replacement character for each
// byte that is not UTF-8.
constexpr int PathBytesRole = Qt::UserRole + 1;

// The local path a URL names, as bytes. On Linux a file name is any bytes,
// and the URL's percent-decoded path is those bytes exactly, where
// toLocalFile() would have replaced those that are not UTF-8.
std::string LocalPathBytes(const QUrl& Url) {
#ifdef Q_OS_WIN
    return ToUtf8(QDir::toNativeSeparators(Url.toLocalFile()));
#else
    const QString host = Url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return ToUtf8(Url.toLocalFile());
    return QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
#endif
}

// Opens the dialog in Path when it is a folder, and on it when it names a
// file in a folder that exists; anything else would send the dialog
// elsewhere, so it then starts where it would by itself.
void OpenOn(QFileDialog* Dialog, const QString& Path) {
    if (Path.isEmpty())
        return;
    const QFileInfo info(Path);
    if (info.isDir())
        Dialog->setDirectory(Path);
    else if (info.absoluteDir().exists())
        Dialog->selectFile(Path);
}

// A drop's URLs, each made a path when the form comes to it.
class TDroppedUrls : public TDroppedNames {
public:
    explicit TDroppedUrls(QList<QUrl> Urls) : Urls(std::move(Urls)) {}
    size_t Count() const override { return static_cast<size_t>(Urls.size()); }
    std::string Path(size_t Index) override {
        const QUrl& url = Urls[static_cast<qsizetype>(Index)];
        return url.isLocalFile() ? LocalPathBytes(url) : std::string();
    }

private:
    QList<QUrl> Urls;
};

bool HasLocalFiles(const QList<QUrl>& Urls) {
    return std::any_of(Urls.begin(), Urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool HasLocalFiles(const QMimeData* Data) {
    return Data->hasUrls() && HasLocalFiles(Data->urls());
}

} // namespace

QString ApplicationTitle(const QString& ExecutablePath) {
    return FromUtf8(ApplicationTitle(ToUtf8(ExecutablePath)));
}

TFrmMain::TFrmMain(QWidget* Parent, TFileLayer& Files, TDesktopJoin* Desktop)
    : QWidget(Parent), ListBox1(new QListWidget(this)), Button1(new QPushButton(this)), OpenDialog1(nullptr),
      Label1(new QLabel(this)), Button2(new QPushButton(this)), Edit1(new QLineEdit(this)),
      Button3(new QPushButton(this)), SaveDialog1(nullptr), Label2(new QLabel(this)),
      Timer1(new QTimer(this)), Label3(new QLabel(this)), Job(std::make_unique<TJoinJob>(Files)),
      ProgressBar1(new QProgressBar(this)),
      Form(std::make_unique<TMainForm>(static_cast<TMainView&>(*this), *Job, Files)),
      Desktop(Desktop != nullptr ? Desktop : new TDesktopJoin()) {
    this->Desktop->setParent(this);
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QString::fromUtf8(Texts::FormCaption));
    // System menu and minimize box only; the border stays resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    PlaceOnScreen(QMargins());
    QFont font;
    // The layout's font first; where it is missing, fonts that carry the
    // Chinese texts, on Windows and on Linux.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback")});
    font.setPixelSize(11);
    setFont(font);
    setAcceptDrops(true);

    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(RectOf(Layout::ListBox1));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new TItemHeightDelegate(ListBox1));
    ListBox1->setDefaultDropAction(Qt::MoveAction);
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(RectOf(Layout::Button1));
    Button1->setText(QString::fromUtf8(Texts::Button1Caption));

    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(RectOf(Layout::Button2));
    Button2->setText(QString::fromUtf8(Texts::Button2Caption));

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(RectOf(Layout::Edit1));
    // Files dropped here go to the list like anywhere else on the window.
    Edit1->setAcceptDrops(false);

    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(RectOf(Layout::Button3));
    Button3->setText(QString::fromUtf8(Texts::Button3Caption));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(RectOf(Layout::Label1));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(RectOf(Layout::Label2));
    Label2->setText(QString::fromUtf8(Texts::Label2Caption));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(RectOf(Layout::Label3));
    for (QLabel* label : {Label1, Label2, Label3}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
    }

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(RectOf(Layout::ProgressBar1));
    ProgressBar1->setRange(0, PerMilleFull);
    ProgressBar1->setValue(0);

    QWidget* const stops[] = {ListBox1, Button1, Button2, Edit1, Button3};
    for (size_t i = 1; i < std::size(Layout::TabOrder); ++i)
        setTabOrder(stops[static_cast<size_t>(Layout::TabOrder[i - 1])],
                    stops[static_cast<size_t>(Layout::TabOrder[i])]);
    auto* enterPresses = new TEnterPresses(this);
    for (QPushButton* button : {Button1, Button2, Button3})
        button->installEventFilter(enterPresses);

    ListBox1->setAccessibleName(QString::fromUtf8(Texts::ListBox1Name));
    Edit1->setAccessibleName(QString::fromUtf8(Texts::Label2Caption));
    Label2->setBuddy(Edit1);
    ProgressBar1->setAccessibleName(QString::fromUtf8(Texts::ProgressBar1Name));

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(TickMs);

    connect(Button1, &QPushButton::clicked, this, &TFrmMain::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TFrmMain::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmMain::Button2Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    ShowJoining(false, 0);
    FormCreate();
}

TFrmMain::~TFrmMain() {
    // The controls outlive this part of the object; what they send while
    // they are torn down must not reach it.
    Timer1->stop();
    ListBox1->removeEventFilter(this);
    ListBox1->viewport()->removeEventFilter(this);
}

void TFrmMain::FormCreate() {
    Label1->setText(QString::fromUtf8(Texts::Label1Caption));
}

void TFrmMain::Button1Click() {
    Form->AddFile();
}

void TFrmMain::Button3Click() {
    Form->ClearList();
}

void TFrmMain::Button2Click() {
    Form->StartJoin();
}

void TFrmMain::Timer1Timer() {
    Form->Tick();
}

void TFrmMain::AppendFile(const QString& Path) {
    Form->AppendFile(ToUtf8(QDir::toNativeSeparators(Path)));
}

TCommandLine::TCommandLine(int Count, char** Arguments)
    : QtCount(ToolkitArgumentCount(Count, Arguments)), Values(Arguments),
      Rest(Arguments + QtCount, Arguments + Count) {}

// On Windows the names come from the wide command line, as main's are in
// the ANSI code page and lose what it cannot spell. Qt's own list holds the
// whole line unless Qt took an option, and then only what it left of its
// part.
std::vector<std::string> TCommandLine::Arguments() const {
    std::vector<std::string> arguments;
#ifdef Q_OS_WIN
    const QStringList qtLeft = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qtLeft.size() && qtLeft[i] != QStringLiteral("--"); ++i)
        arguments.push_back(ToUtf8(qtLeft[i]));
    int count = 0;
    if (wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        int i = 1;
        while (i < count && std::wstring_view(words[i]) != L"--")
            ++i;
        for (; i < count; ++i)
            arguments.push_back(ToUtf8(QString::fromWCharArray(words[i])));
        LocalFree(words);
    }
#else
    // QApplication moved what it left to the front and counted it in QtCount.
    arguments.assign(Values + 1, Values + QtCount);
    arguments.insert(arguments.end(), Rest.begin(), Rest.end());
#endif
    return arguments;
}

void TFrmMain::AddFileArguments(const std::vector<std::string>& Arguments) {
    Form->OpenArguments(Arguments);
}

// Dropped local files join the list through the form, which puts them in
// natural order and takes a folder's segments in its place.
void TFrmMain::AppendDroppedFiles(const QList<QUrl>& Urls) {
    Form->AddDroppedNames(std::make_unique<TDroppedUrls>(Urls));
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* Event) {
    if (HasLocalFiles(Event->mimeData()))
        Event->acceptProposedAction();
}

void TFrmMain::dragMoveEvent(QDragMoveEvent* Event) {
    if (HasLocalFiles(Event->mimeData()))
        Event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* Event) {
    // A drop may name thousands of files: their list is parsed once.
    if (!Event->mimeData()->hasUrls())
        return;
    const QList<QUrl> urls = Event->mimeData()->urls();
    if (!HasLocalFiles(urls))
        return;
    Event->acceptProposedAction();
    AppendDroppedFiles(urls);
}

bool TFrmMain::eventFilter(QObject* Watched, QEvent* Event) {
    // Files dragged over the list are the window's drop, not a move inside the list.
    if (Watched == ListBox1->viewport()) {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            if (!HasLocalFiles(drag->mimeData()) && DraggedRow(drag->mimeData()) < 0)
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(Event);
            if (drop->mimeData()->hasUrls())
                dropEvent(drop);
            else if (const int row = DraggedRow(drop->mimeData()); row >= 0)
                MoveDraggedEntry(row, drop);
            else
                return false;
            return true;
        }
        default:
            return false;
        }
    }
    // The list's keys go to the core, which decides what they do.
    if (Watched == ListBox1 && Event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(Event);
        const TListKey key = press->key() == Qt::Key_Delete ? TListKey::Delete
                             : press->key() == Qt::Key_Up   ? TListKey::Up
                             : press->key() == Qt::Key_Down ? TListKey::Down
                                                            : TListKey::Other;
        const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
        return Form->ListKeyPressed(key, press->modifiers().testFlag(Qt::ControlModifier),
                                    (press->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) != 0,
                                    selected.isEmpty() ? -1 : ListBox1->row(selected.first()));
    }
    return QWidget::eventFilter(Watched, Event);
}

// The row an entry dragged within the list comes from, read from the drag's
// data, or -1 when the data is not an entry of this list as it stands.
int TFrmMain::DraggedRow(const QMimeData* Data) const {
    const QString format = ListBox1->model()->mimeTypes().value(0);
    if (!Data->hasFormat(format))
        return -1;
    const QByteArray bytes = Data->data(format);
    QDataStream stream(bytes);
    int row = -1;
    int column = -1;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok || row < 0 || row >= ListBox1->count() ||
        roles.value(Qt::DisplayRole).toString() != ListBox1->item(row)->text())
        return -1;
    return row;
}

// An entry dragged within the list goes where the core puts it; the list
// itself moves nothing.
void TFrmMain::MoveDraggedEntry(int From, QDropEvent* Drop) {
    const int at = ListBox1->indexAt(Drop->position().toPoint()).row();
    Form->DropEntry(From, at < 0 ? TMainForm::BelowLastEntry : at);
    Drop->setDropAction(Qt::IgnoreAction);
    Drop->accept();
}

void TFrmMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    ApplyOuterSize();
}

void TFrmMain::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    ApplyOuterSize();
}

// The layout names the outer size, so the frame's share comes off it. The
// frame is known only once the window manager has framed the window, which
// on X11 comes after the first show and moves the window; the place is
// decided again once, the first time a frame is known.
void TFrmMain::ApplyOuterSize() {
    if (OuterSizeApplied || !isVisible() || windowHandle() == nullptr)
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    OuterSizeApplied = true;
    PlaceOnScreen(frame);
}

// The place the core decides for the screen under the layout's corner and
// Frame; Qt's own scale is already in its pixels.
void TFrmMain::PlaceOnScreen(const QMargins& Frame) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(Layout::Form.Left, Layout::Form.Top));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const TWindowPlace place = PlaceWindow({area.x(), area.y(), area.width(), area.height()}, 96,
                                           {Frame.left(), Frame.top(), Frame.right(), Frame.bottom()});
    const QSize frameSize(Frame.left() + Frame.right(), Frame.top() + Frame.bottom());
    setMinimumSize(QSize(place.MinWidth, place.MinHeight) - frameSize);
    move(place.Outer.Left, place.Outer.Top);
    resize(QSize(place.Outer.Width, place.Outer.Height) - frameSize);
}

int TFrmMain::ListCount() const {
    return ListBox1->count();
}

std::string TFrmMain::ListItem(int Index) const {
    const QListWidgetItem* item = ListBox1->item(Index);
    const QVariant bytes = item->data(PathBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : ToUtf8(item->text());
}

void TFrmMain::ListAppend(const std::vector<std::string>& Paths) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(Paths.size()));
    for (const std::string& path : Paths)
        items << FromUtf8(path);
    const int first = ListBox1->count();
    ListBox1->addItems(items);
    // Only a name that its text cannot spell, one that is not UTF-8, keeps
    // its bytes apart: setting them on every item would slow a large drop.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::string& path = Paths[static_cast<size_t>(i)];
        if (!QByteArrayView(path.data(), static_cast<qsizetype>(path.size())).isValidUtf8())
            ListBox1->item(first + static_cast<int>(i))
                ->setData(PathBytesRole, QByteArray::fromStdString(path));
    }
}

void TFrmMain::ListDelete(int Index) {
    delete ListBox1->takeItem(Index);
}

void TFrmMain::ListMove(int From, int To) {
    ListBox1->insertItem(To, ListBox1->takeItem(From));
}

void TFrmMain::ListSelect(int Index) {
    ListBox1->setCurrentRow(Index);
}

void TFrmMain::ListClear() {
    ListBox1->clear();
}

bool TFrmMain::AskInputPath(std::string& Path) {
    return AskPath(&TFrmMain::OpenDialog1, NewOpenDialog(), Path);
}

bool TFrmMain::AskOutputPath(std::string& Path) {
    return AskPath(&TFrmMain::SaveDialog1, NewSaveDialog(), Path);
}

QFileDialog* TFrmMain::NewOpenDialog() {
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("OpenDialog1"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString allFiles = QString::fromUtf8(Texts::OpenFilterAllName);
    dialog->setNameFilters({QString::fromUtf8(Texts::OpenFilterMp4Name), allFiles});
    dialog->setSizeGripEnabled(true);
    dialog->installEventFilter(new TKeepOnScreen(dialog));
    // Qt's own dialog matches "*.*" only against names that hold a dot; "All
    // Files" is meant to list every file, names without an extension too.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, allFiles](const QString& Filter) {
        if (auto* model = dialog->findChild<QFileSystemModel*>(); model != nullptr && Filter == allFiles)
            model->setNameFilters({QStringLiteral("*")});
    });
    return dialog;
}

QFileDialog* TFrmMain::NewSaveDialog() {
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QString::fromUtf8(Texts::SaveFilter));
    dialog->setDefaultSuffix(QString());
    dialog->installEventFilter(new TKeepOnScreen(dialog));
    return dialog;
}

// Shows a dialog made for this one use, named by Field while it is up, and
// releases it after: a dialog kept alive keeps watching its folder, which
// costs the ticks time. The platform's own dialog is used where the desktop
// offers one. False when cancelled, or when the window went away meanwhile.
bool TFrmMain::AskPath(QFileDialog* TFrmMain::*Field, QFileDialog* Dialog, std::string& Path) {
    OpenOn(Dialog, FromUtf8(Path));
    this->*Field = Dialog;
    const QPointer<TFrmMain> window(this);
    const QPointer<QFileDialog> dialog(Dialog);
    const bool accepted = Dialog->exec() == QDialog::Accepted;
    if (window.isNull())
        return false;
    this->*Field = nullptr;
    if (dialog.isNull())
        return false;
    const QString path = accepted ? Dialog->selectedFiles().value(0) : QString();
    delete Dialog;
    if (path.isEmpty())
        return false;
    Path = ToUtf8(QDir::toNativeSeparators(path));
    return true;
}

void TFrmMain::ShowMessage(const std::string& Text) {
    TMessageBox box(QGuiApplication::applicationDisplayName(), FromUtf8(Text), this);
    QWidget* const under = std::exchange(Message, &box);
    box.exec();
    Message = under;
}

void TFrmMain::CloseMessage() {
    if (auto* box = qobject_cast<QMessageBox*>(Message))
        box->done(QMessageBox::Accepted);
}

void TFrmMain::SetOutputText(const std::string& Text) {
    Edit1->setText(FromUtf8(Text));
}

std::string TFrmMain::OutputText() const {
    return ToUtf8(Edit1->text());
}

void TFrmMain::SetStatus(const std::string& Text) {
    Label3->setText(FromUtf8(Text));
}

void TFrmMain::SetTimerRunning(bool Running) {
    if (Running)
        Timer1->start();
    else
        Timer1->stop();
}

// Moving entries by drag only while idle; the progress bar only while
// joining, so the idle window keeps its layout.
void TFrmMain::ShowJoining(bool Joining, int PerMille) {
    ListBox1->setDragDropMode(Joining ? QAbstractItemView::NoDragDrop : QAbstractItemView::InternalMove);
    ProgressBar1->setVisible(Joining);
    ProgressBar1->setValue(PerMille);
    Desktop->ShowProgress(Joining, PerMille);
}

void TFrmMain::KeepAwake(bool Keep, const std::string& Why) {
    Desktop->KeepAwake(Keep, FromUtf8(Why));
}

void TFrmMain::ShowEndState(TEndState State) {
    if (State == TEndState::Failed)
        Desktop->ShowFailed();
}

// The window is in front also while one of its own boxes is.
bool TFrmMain::InFront() const {
    const QWidget* front = QApplication::activeWindow();
    while (front != nullptr && front != this)
        front = front->parentWidget();
    return front == this;
}

void TFrmMain::DrawAttention() {
    Desktop->DrawAttention(this);
}

void TFrmMain::ScheduleDropChunk() {
    QMetaObject::invokeMethod(
        this, [this] { Form->ContinueDrop(); }, Qt::QueuedConnection);
}
