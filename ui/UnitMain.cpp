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

#include "file_io.h"

namespace {

constexpr QSize OuterSize(611, 414);
constexpr QPoint OuterPos(192, 107);
constexpr int ProgressSteps = 1000;
constexpr int SizeRole = Qt::UserRole; // an entry's file size, looked up when it is added
const QString AllFilesFilter = QStringLiteral("All Files (*.*)");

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

std::string ToUtf8(const QString& Text) {
    return Text.toStdString();
}

int64_t FileSize(const QString& Path) {
    const QFileInfo info(Path);
    return info.isFile() ? info.size() : 0;
}

QString AbsolutePath(const QString& Path) {
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

#ifdef _WIN32
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// Natural order: runs of digits compare by value, so seg2 comes before
// seg10; other characters compare case-insensitively, then exactly.
bool NaturalLess(const QString& A, const QString& B) {
    int i = 0;
    int j = 0;
    while (i < A.size() && j < B.size()) {
        if (A[i].isDigit() && B[j].isDigit()) {
            int endA = i;
            int endB = j;
            while (endA < A.size() && A[endA].isDigit())
                ++endA;
            while (endB < B.size() && B[endB].isDigit())
                ++endB;
            int startA = i;
            int startB = j;
            while (startA < endA - 1 && A[startA] == u'0')
                ++startA;
            while (startB < endB - 1 && B[startB] == u'0')
                ++startB;
            const QStringView digitsA = QStringView(A).mid(startA, endA - startA);
            const QStringView digitsB = QStringView(B).mid(startB, endB - startB);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            if (const int order = digitsA.compare(digitsB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar a = A[i].toCaseFolded();
        const QChar b = B[j].toCaseFolded();
        if (a != b)
            return a < b;
        ++i;
        ++j;
    }
    if ((A.size() - i) != (B.size() - j))
        return (A.size() - i) < (B.size() - j);
    return A < B;
}

// The dialog's next use opens on Path. A path in a folder that does not exist
// would send the dialog elsewhere, so the dialog is then left as it was.
void RememberPath(QFileDialog* Dialog, const QString& Path) {
    if (QFileInfo(Path).absoluteDir().exists())
        Dialog->selectFile(Path);
}

bool HasLocalFiles(const QMimeData* Data) {
    if (!Data->hasUrls())
        return false;
    const QList<QUrl> urls = Data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

QString ApplicationTitle(const QString& ExecutablePath) {
    const QString name = QFileInfo(ExecutablePath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

int TListBoxInputList::Count() const {
    return ListBox.count();
}

std::string TListBoxInputList::Item(int Index) const {
    return ToUtf8(ListBox.item(Index)->text());
}

TFrmMain::TFrmMain(QWidget* Parent, TFileLayer& Files)
    : QWidget(Parent), ListBox1(new QListWidget(this)), Button1(new QPushButton(this)),
      OpenDialog1(new QFileDialog(this)), Label1(new QLabel(this)), Button2(new QPushButton(this)),
      Edit1(new QLineEdit(this)), Button3(new QPushButton(this)), SaveDialog1(new QFileDialog(this)),
      Label2(new QLabel(this)), Timer1(new QTimer(this)), Label3(new QLabel(this)),
      Job(std::make_unique<TJoinJob>(Files)), ProgressBar1(new QProgressBar(this)), Inputs(*ListBox1) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("FrmMain"));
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
    Button1->setText(QStringLiteral("打开要合并的文件"));

    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(488, 320, 105, 33);
    Button2->setText(QStringLiteral("开始合并"));

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(96, 323, 377, 28);
    // Files dropped here go to the list like anywhere else on the window.
    Edit1->setAcceptDrops(false);

    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(488, 208, 105, 33);
    Button3->setText(QStringLiteral("清空文件列表"));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(192, 216, 281, 73);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 330, 73, 17);
    Label2->setText(QStringLiteral("保存文件名"));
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
    OpenDialog1->setNameFilters({QStringLiteral("Mp4 Files (*.mp4)"), AllFilesFilter});
    OpenDialog1->setSizeGripEnabled(true);

    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QStringLiteral("*.mp4"));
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
    // An entry added mid-join grows the total; sizes are looked up here, not
    // on every tick.
    connect(ListBox1->model(), &QAbstractItemModel::rowsInserted, this, &TFrmMain::RecountProgress);
    connect(ListBox1->model(), &QAbstractItemModel::rowsRemoved, this, &TFrmMain::RecountProgress);
    connect(ListBox1->model(), &QAbstractItemModel::modelReset, this, &TFrmMain::RecountProgress);

    SetJoining(false);
    FormCreate();
}

TFrmMain::~TFrmMain() {
    // The controls outlive this part of the object; what they send while
    // they are torn down must not reach it.
    Timer1->stop();
    ListBox1->model()->disconnect(this);
    ListBox1->removeEventFilter(this);
    ListBox1->viewport()->removeEventFilter(this);
}

void TFrmMain::FormCreate() {
    Label1->setText(QStringLiteral("请注意打开要合并文件的顺序, \r\n"
                                   "要合并的文件只能是连续录像的文件, \r\n"
                                   "否则合并后的文件播放时时间长度不对"));
}

void TFrmMain::Button1Click() {
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (path.isEmpty())
        return;
    RememberPath(OpenDialog1, path);
    AppendFile(path);
}

void TFrmMain::Button3Click() {
    ListBox1->clear();
}

void TFrmMain::Button2Click() {
    if (Job->Running()) {
        ShowMessage(QStringLiteral("正在合并文件, 请等候..."));
        return;
    }
    if (ListBox1->count() < 2) {
        ShowMessage(QStringLiteral("没有文件可供合并"));
        return;
    }
    if (SaveDialog1->exec() != QDialog::Accepted)
        return;
    const QString path = SaveDialog1->selectedFiles().value(0);
    if (path.isEmpty())
        return;
    RememberPath(SaveDialog1, path);
    // Creating the output would empty an input before it is read.
    if (NamesListedInput(path)) {
        ShowMessage(QStringLiteral("保存文件不能是要合并的文件"));
        return;
    }
    Edit1->setText(QDir::toNativeSeparators(path));
    if (!Job->Start(ToUtf8(Edit1->text()))) {
        Edit1->clear();
        Label3->setText(QStringLiteral("打开保存文件失败"));
        return;
    }
    Label3->setText(QStringLiteral("正在合并文件, 请等候..."));
    Timer1->start();
    SetJoining(true);
}

void TFrmMain::Timer1Timer() {
    const int32_t nextIndex = Job->NextIndex;
    const bool wholeNext = !Job->DataWritten;
    if (Job->Step(Inputs) == TStepResult::Continue) {
        if (Job->NextIndex != nextIndex) {
            const int64_t size = ListBox1->item(nextIndex)->data(SizeRole).toLongLong();
            TakenBytes += wholeNext ? size : std::max<int64_t>(0, size - TJoinJob::SkipBytes);
            RecountProgress();
        }
        ShowProgress();
        return;
    }
    Timer1->stop();
    ProgressBar1->setValue(ProgressSteps);
    if (Job->WriteFailed)
        ShowMessage(QStringLiteral("写入保存文件失败, 合并后的文件不完整"));
    else if (Job->ReadFailed)
        ShowMessage(QStringLiteral("读取要合并的文件失败, 合并后的文件不完整"));
    else
        ShowMessage(QStringLiteral("合并完成!"));
    ListBox1->clear();
    Label3->clear();
    SetJoining(false);
}

void TFrmMain::AppendFile(const QString& Path) {
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(Path));
    item->setData(SizeRole, QVariant::fromValue<qint64>(FileSize(Path)));
    ListBox1->addItem(item);
}

void TFrmMain::ShowMessage(const QString& Text) {
    TMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), Text,
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// True when Path is one of the listed inputs: the same file when it exists,
// however each was reached (symlink, hard link, another spelling), and
// otherwise the same absolute path.
bool TFrmMain::NamesListedInput(const QString& Path) const {
    const QString absolutePath = AbsolutePath(Path);
    const THandle output = FileOpenInput(ToUtf8(Path));
    bool same = false;
    for (int i = 0; i < ListBox1->count() && !same; ++i) {
        const QString entry = ListBox1->item(i)->text();
        same = AbsolutePath(entry).compare(absolutePath, PathCase) == 0;
        if (!same && output != NoHandle) {
            const THandle input = FileOpenInput(ToUtf8(entry));
            if (input != NoHandle) {
                same = FileSameIdentity(output, input);
                FileClose(input);
            }
        }
    }
    if (output != NoHandle)
        FileClose(output);
    return same;
}

// Dropped files join the list as Button1 would add them, several at once in
// natural name order; folders and anything not a local file are left out.
void TFrmMain::AppendDroppedFiles(const QList<QUrl>& Urls) {
    QStringList paths;
    for (const QUrl& url : Urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!QFileInfo(path).isDir())
            paths << path;
    }
    std::stable_sort(paths.begin(), paths.end(), NaturalLess);
    for (const QString& path : paths)
        AppendFile(path);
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
        if (!Job->Running()) {
            const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
            if (!selected.isEmpty())
                delete selected.first();
        }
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

// Editing the list by hand (Delete, dragging an entry) only while idle; the
// progress bar only while joining, so the idle window keeps its layout.
void TFrmMain::SetJoining(bool Joining) {
    ListBox1->setDragDropMode(Joining ? QAbstractItemView::NoDragDrop : QAbstractItemView::InternalMove);
    ProgressBar1->setVisible(Joining);
    if (Joining) {
        TakenBytes = 0;
        // Files may have grown since they were added.
        for (int i = 0; i < ListBox1->count(); ++i) {
            QListWidgetItem* item = ListBox1->item(i);
            item->setData(SizeRole, QVariant::fromValue<qint64>(FileSize(item->text())));
        }
        RecountProgress();
        ShowProgress();
    }
}

// The total a join is expected to write: what the taken entries add, then
// every entry still ahead, the first that has data whole and the rest less
// their lead.
void TFrmMain::RecountProgress() {
    if (!Job->Running())
        return;
    int64_t total = TakenBytes;
    bool whole = !Job->DataWritten && TakenBytes == 0;
    for (int i = Job->NextIndex; i < ListBox1->count(); ++i) {
        const int64_t size = ListBox1->item(i)->data(SizeRole).toLongLong();
        if (whole) {
            total += size;
            whole = size == 0;
        } else {
            total += std::max<int64_t>(0, size - TJoinJob::SkipBytes);
        }
    }
    ProgressTotal = total;
}

void TFrmMain::ShowProgress() {
    const int64_t done = std::min(Job->BytesWritten, ProgressTotal);
    ProgressBar1->setValue(ProgressTotal > 0 ? static_cast<int>(done * ProgressSteps / ProgressTotal) : 0);
}
