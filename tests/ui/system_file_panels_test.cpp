// The desktop's panels open in the start folder they are given, offer the type group,
// and yield what is chosen in them, or nothing when cancelled.
#include "support/files.h"
#include "support/test_services.h"
#include "ui/platform/system_file_panels.h"

#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QWidget>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const FileTypeGroup videos{QStringLiteral("Video Files"), {QStringLiteral("mkv"), QStringLiteral("mp4")}};

// The panel named `panel`, opened in `start`: what is chosen in it, nothing when cancelled.
QCoro::Task<QStringList> choose(SystemFilePanels *panels, QString panel, QString start)
{
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const std::optional<FileTypeGroup> types = videos;
    const std::optional<QString> from = start;
    const QString name = QStringLiteral("new.mkv");
    std::optional<QString> chosen;
    if (panel == u"open several")
        co_return co_await panels->openFiles(types, from);
    if (panel == u"open")
        chosen = co_await panels->openFile(types, from);
    else if (panel == u"save")
        chosen = co_await panels->saveFile(videos, name, from);
    else
        chosen = co_await panels->chooseFolder(from);
    co_return chosen ? QStringList{*chosen} : QStringList();
}

// The panel the window shows now.
QFileDialog *shownPanel(QWidget &window)
{
    QFileDialog *panel = window.findChild<QFileDialog *>();
    return panel && panel->isVisible() ? panel : nullptr;
}

} // namespace

class SystemFilePanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachPanelOpensInItsStartFolder_data()
    {
        QTest::addColumn<QString>("panel");
        for (const char *panel : {"open", "open several", "save", "folder"})
            QTest::newRow(panel) << QString::fromLatin1(panel);
    }
    void eachPanelOpensInItsStartFolder()
    {
        QFETCH(QString, panel);
        QTemporaryDir home;
        const QString start = home.filePath(QStringLiteral("Videos"));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Videos")));
        writeFile(home.filePath(QStringLiteral("Videos/clip.mkv")), "x");
        QWidget window;
        window.show();
        SystemFilePanels panels(&window);

        QCoro::Task<QStringList> chosen = choose(&panels, panel, start);
        QVERIFY(waitUntil([&] { return shownPanel(window) != nullptr; }));
        QFileDialog *dialog = shownPanel(window);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(start).canonicalPath());
        if (panel != u"folder")
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Video Files (*.mkv *.mp4)")});

        if (panel == u"save") {
            // The suggested name lands in the start folder.
            static_cast<QDialog *>(dialog)->accept();
            QCOMPARE(await(std::move(chosen)), QStringList{QDir(start).filePath(QStringLiteral("new.mkv"))});
        } else {
            dialog->reject();
            QCOMPARE(await(std::move(chosen)), QStringList());
        }
    }
};

QTEST_MAIN(SystemFilePanelsTest)
#include "system_file_panels_test.moc"
