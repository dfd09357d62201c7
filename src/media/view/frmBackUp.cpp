/*
 * Builds the modal dialog that asks which drive holds an exam's backup disc, and checks that the
 * requested image is on it before closing. The constructor fills the drive list and preselects the
 * saved drive. OK goes through accept(int), which stores the folder only on success, while Cancel
 * clears it. ask() runs the dialog and returns that folder.
 */
#include "media/view/frmBackUp.h"

#include "app/ClinicFolders.h"
#include "app/MessageService.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

frmBackUp::frmBackUp(const ExamStripImages::BackupDisc &request, const QStringList &drives, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_request(request)
{
    setWindowTitle(QStringLiteral("Restaura imagens do backup"));
    // The window flags give a title bar without the other window buttons, so the dialog is meant
    // to end through OK or Cancel.
    setModal(true);
    auto *label = new QLabel(QStringLiteral("As imagens deste exame estão no disco de backup '") + request.disc
                                 + QStringLiteral("'. Para carregar as imagens selecione o drive e clique 'OK', caso não "
                                                  "queira carrega-las clique 'CANCELAR'."),
                             this);
    label->setWordWrap(true);
    m_drives = new QComboBox(this);
    QStringList list = drives;
    // When the caller passes no drives, only valid, ready volumes are offered.
    if (list.isEmpty())
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
            if (volume.isValid() && volume.isReady())
                list << volume.rootPath();
    m_drives->addItems(list);
    // The saved drive itself, else one with the same first two characters
    // (a drive letter where there are letters).
    int start = int(list.indexOf(QDir::fromNativeSeparators(request.drive), 0));
    const QString saved = request.drive.left(2);
    for (int i = 0; start < 0 && !saved.isEmpty() && i < list.size(); ++i)
        if (list.at(i).left(2).compare(saved, Qt::CaseInsensitive) == 0)
            start = i;
    start = std::max(start, 0);
    m_drives->setCurrentIndex(start);

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    ok->setDefault(true);
    // OK goes through the overload below, which keeps the dialog open when the image is missing.
    connect(ok, &QPushButton::clicked, this, [this] { accept(m_drives->currentIndex()); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cancel always leaves folder() empty.
        m_folder.clear();
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(m_drives);
    main->addLayout(buttons);
}

QString frmBackUp::folderOn(const QString &drive)
{
    QString root = QDir::fromNativeSeparators(drive);
    // A drive given as "E:" or "E:/" ends up as "E:/VELLUMAR20/JPGBK/".
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("VELLUMAR20/JPGBK/");
}

bool frmBackUp::accept(int driveIndex)
{
    // An index outside the list, such as -1 from an empty list, refuses OK.
    if (driveIndex < 0 || driveIndex >= m_drives->count())
        return false;
    const QString folder = folderOn(m_drives->itemText(driveIndex));
    const QString file = ClinicFolders::join(folder, m_request.storedName.trimmed());
    // The stored name is trimmed before joining; an empty result or a path that is not a regular
    // file shows the warning and keeps the dialog open.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        Messages::warn(QStringLiteral("Não foi encontrada a imagem '") + m_request.storedName
                       + QStringLiteral("' no drive especificado."));
        return false;
    }
    // The folder is set before QDialog::accept(), so it is already in place when exec() returns.
    m_folder = folder;
    QDialog::accept();
    return true;
}

QString frmBackUp::ask(const ExamStripImages::BackupDisc &request, QWidget *parent)
{
    frmBackUp window(request, {}, parent);
    window.exec();
    // Escape, or any other close that ends in reject(), also returns an empty folder, since only a
    // successful accept(int) sets it.
    return window.folder();
}
