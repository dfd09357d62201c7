#pragma once

#include "media/view/ExamStripImages.h"

#include <QDialog>
#include <QStringList>

class QComboBox;

// Asks for the backup disc that holds an exam's moved images. The folder is
// the chosen drive's "VELLUMAR20/JPGBK/"; OK is refused while the image asked
// for is not there; Cancel leaves the folder empty.
class frmBackUp : public QDialog
{
    Q_OBJECT
public:
    // `drives`: the mounted volumes offered; empty lists the machine's own.
    frmBackUp(const ExamStripImages::BackupDisc &request, const QStringList &drives = {}, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }
    QComboBox *driveList() const { return m_drives; }
    // The folder of the images on a drive.
    static QString folderOn(const QString &drive);
    // The OK button: keeps the folder and closes when the image is there.
    bool accept(int driveIndex);

    // Runs the window modally and returns the folder chosen ("" on cancel).
    static QString ask(const ExamStripImages::BackupDisc &request, QWidget *parent = nullptr);

private:
    ExamStripImages::BackupDisc m_request;
    QComboBox *m_drives = nullptr;
    QString m_folder;
};
