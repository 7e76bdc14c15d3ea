#include "UnitMain.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "texts.h"

namespace {

constexpr QSize OuterSize(611, 414);
constexpr QPoint OuterPos(192, 107);
constexpr int ProgressSteps = 1000;
const QString AllFilesFilter = QString::fromUtf8(Texts::OpenFilterAllName);

// Items 13 pixels high, whatever the style would make of them.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), 13);
    }
};

// A message box centred on the screen rather than on its parent. Its size
// settles only as it is shown, and it cannot be resized by hand, so it is
// centred again whenever the size changes.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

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
        const QRect area = screen()->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(area.center() - QPoint((outer.width() - 1) / 2, (outer.height() - 1) / 2));
    }
};

// The dialog's next use opens on Path. A path in a folder that does not exist
// would send the dialog elsewhere, so the dialog is then left as it was.
void RememberPath(QFileDialog* Dialog, const QString& Path) {
    if (QFileInfo(Path).absoluteDir().exists())
        Dialog->selectFile(Path);
}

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

// The path a file dialog confirmed, in the platform's spelling; false when
// cancelled. The dialog opens on it next time.
bool AskPath(QFileDialog* Dialog, std::string& Path) {
    if (Dialog->exec() != QDialog::Accepted)
        return false;
    const QString path = Dialog->selectedFiles().value(0);
    if (path.isEmpty())
        return false;
    RememberPath(Dialog, path);
    Path = ToUtf8(QDir::toNativeSeparators(path));
    return true;
}

bool HasLocalFiles(const QMimeData* Data) {
    if (!Data->hasUrls())
        return false;
    const QList<QUrl> urls = Data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

QString ApplicationTitle(const QString& ExecutablePath) {
    return FromUtf8(ApplicationTitle(ToUtf8(ExecutablePath)));
}

TFrmMain::TFrmMain(QWidget* Parent, TFileLayer& Files)
    : QWidget(Parent), ListBox1(new QListWidget(this)), Button1(new QPushButton(this)),
      OpenDialog1(new QFileDialog(this)), Label1(new QLabel(this)), Button2(new QPushButton(this)),
      Edit1(new QLineEdit(this)), Button3(new QPushButton(this)), SaveDialog1(new QFileDialog(this)),
      Label2(new QLabel(this)), Timer1(new QTimer(this)), Label3(new QLabel(this)),
      Job(std::make_unique<TJoinJob>(Files)), ProgressBar1(new QProgressBar(this)),
      Form(std::make_unique<TMainForm>(static_cast<TMainView&>(*this), *Job, Files)) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QString::fromUtf8(Texts::FormCaption));
    // System menu and minimize box only; the border stays resizable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    move(OuterPos);
    resize(OuterSize);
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
    ListBox1->setGeometry(13, 16, 580, 185);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new TItemHeightDelegate(ListBox1));
    ListBox1->setDefaultDropAction(Qt::MoveAction);
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 216, 129, 33);
    Button1->setText(QString::fromUtf8(Texts::Button1Caption));

    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(488, 320, 105, 33);
    Button2->setText(QString::fromUtf8(Texts::Button2Caption));

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(96, 323, 377, 28);
    // Files dropped here go to the list like anywhere else on the window.
    Edit1->setAcceptDrops(false);

    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(488, 208, 105, 33);
    Button3->setText(QString::fromUtf8(Texts::Button3Caption));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(192, 216, 281, 73);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 330, 73, 17);
    Label2->setText(QString::fromUtf8(Texts::Label2Caption));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(96, 362, 377, 17);
    for (QLabel* label : {Label1, Label2, Label3}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
    }

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 296, 577, 17);
    ProgressBar1->setRange(0, ProgressSteps);
    ProgressBar1->setValue(0);

    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Button3);

    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setNameFilters({QString::fromUtf8(Texts::OpenFilterMp4Name), AllFilesFilter});
    OpenDialog1->setSizeGripEnabled(true);

    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QString::fromUtf8(Texts::SaveFilter));
    SaveDialog1->setDefaultSuffix(QString());

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(50);

    connect(Button1, &QPushButton::clicked, this, &TFrmMain::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TFrmMain::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmMain::Button2Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    // Qt matches "*.*" only against names that hold a dot; "All Files" is
    // meant to list every file, names without an extension too.
    connect(OpenDialog1, &QFileDialog::filterSelected, this, [this](const QString& Filter) {
        if (Filter != AllFilesFilter)
            return;
        if (auto* model = OpenDialog1->findChild<QFileSystemModel*>())
            model->setNameFilters({QStringLiteral("*")});
    });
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

// Dropped local files join the list through the form, which leaves out
// folders and puts them in natural order.
void TFrmMain::AppendDroppedFiles(const QList<QUrl>& Urls) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(Urls.size()));
    for (const QUrl& url : Urls)
        if (url.isLocalFile())
            paths.push_back(LocalPathBytes(url));
    Form->AddFiles(paths);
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
    if (!HasLocalFiles(Event->mimeData()))
        return;
    Event->acceptProposedAction();
    AppendDroppedFiles(Event->mimeData()->urls());
}

bool TFrmMain::eventFilter(QObject* Watched, QEvent* Event) {
    // Files dragged over the list are the window's drop, not a move inside the list.
    if (Watched == ListBox1->viewport()) {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            if (!HasLocalFiles(drag->mimeData()))
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop:
            if (!HasLocalFiles(static_cast<QDropEvent*>(Event)->mimeData()))
                return false;
            dropEvent(static_cast<QDropEvent*>(Event));
            return true;
        default:
            return false;
        }
    }
    // Delete takes out the selected entry, only while no join reads the list.
    if (Watched == ListBox1 && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
        const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
        if (!selected.isEmpty())
            Form->DeleteEntry(ListBox1->row(selected.first()));
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// The layout names the outer size; the frame's share is known only once the
// window exists, and only on platforms that report it by then.
void TFrmMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Shown || windowHandle() == nullptr)
        return;
    Shown = true;
    const QMargins frame = windowHandle()->frameMargins();
    if (!frame.isNull())
        resize(OuterSize.shrunkBy(frame));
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
    // Only a name that its text cannot spell keeps its bytes apart: setting
    // them on every item would slow a large drop.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::string& path = Paths[static_cast<size_t>(i)];
        if (ToUtf8(items[i]) != path)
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

void TFrmMain::ListClear() {
    ListBox1->clear();
}

bool TFrmMain::AskInputPath(std::string& Path) {
    return AskPath(OpenDialog1, Path);
}

bool TFrmMain::AskOutputPath(std::string& Path) {
    return AskPath(SaveDialog1, Path);
}

void TFrmMain::ShowMessage(const std::string& Text) {
    TMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), FromUtf8(Text),
                    QMessageBox::NoButton, this);
    box.addButton(QString::fromUtf8(Texts::MessageOk), QMessageBox::AcceptRole);
    box.exec();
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
}
