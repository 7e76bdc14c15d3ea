// Takes the picture for the README: the real window on the display it is
// given (Xvfb under `make screenshot`), part-way through a join of generated
// segments, saved to the PNG path named by the first argument.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "UnitMain.h"
#include "answer_dialog.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    QApplication::setApplicationName(QStringLiteral("recjoin"));

    // A fixed folder, so that the picture is the same on every run.
    QDir scratch(QDir::tempPath() + QStringLiteral("/recjoin-screenshot"));
    scratch.removeRecursively();
    const QString folder = scratch.filePath(QStringLiteral("录像"));
    QDir().mkpath(folder);
    const QByteArray block(TJoinJob::BlockSize, '\x5a');
    for (int i = 0; i < 3; ++i) {
        QFile file(folder + QStringLiteral("/20240315_%1.mp4").arg(80000 + i * 1500));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int b = 0; b < 6; ++b)
            file.write(block);
    }

    TFrmMain window;
    window.show();
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        window.AppendFile(folder + QLatin1Char('/') + name);
    AnswerFileDialog(folder + QStringLiteral("/合并后.mp4"));
    window.Button2->click();

    // Once a little over a third is joined, take the window as the display
    // shows it, then leave mid-join.
    int status = 1;
    QObject::connect(window.Timer1, &QTimer::timeout, [&] {
        if (window.Job->BytesWritten < 7 * TJoinJob::BlockSize)
            return;
        window.Timer1->stop();
        window.repaint();
        QPixmap shot = window.screen()->grabWindow(window.winId());
        if (shot.isNull())
            shot = window.grab();
        status = shot.save(picture, "PNG") ? 0 : 1;
        application.quit();
    });
    QApplication::exec();
    scratch.removeRecursively();
    return status;
}
