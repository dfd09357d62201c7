#pragma once

#include "app/ClinicFolders.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The images text of an exam for the ThumbnailLoader (Exame_Imagem_Carregar):
// every image of every page of the exam in ID_Imagem order, each with the file
// to show. A missing file shows the placeholder when the exam's images were
// copied to a backup disc (they should still be here); when they were moved,
// the first missing file asks for the disc, and the later ones are looked for
// in the folder chosen then.
namespace ExamStripImages {

// Images, unedited images and the style's pictures.
using Folders = ClinicFolders;

// What the backup-disc prompt is told.
struct BackupDisc {
    bool copied = true;
    QString drive;
    QString disc;
    QString storedName;
};

// Returns the folder on the disc that holds the images (ending with '/'), or
// an empty text when the user cancelled.
using DiscPrompt = std::function<QString(const BackupDisc &)>;

// InterfacePicturesFolder + "Imagem_Nao_Localizada.JPG".
QString placeholderPath(const Folders &folders);

// The images text (empty when the exam has no images). False after showing
// the failure when the rows cannot be read.
bool build(const QSqlDatabase &db, const QString &examNumber, const Folders &folders, const DiscPrompt &prompt,
           QString *imagesXml);

} // namespace ExamStripImages
