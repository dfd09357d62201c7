#pragma once

#include "app/ClinicFolders.h"

// The folders a test gives the objects it builds, by the roles it names.
namespace TestFolders {

// The image strip's: images, their unedited copies and the style's pictures.
inline ClinicFolders strip(const QString &images, const QString &unedited, const QString &pictures)
{
    ClinicFolders f;
    f.images = images;
    f.uneditedImages = unedited;
    f.interfacePictures = pictures;
    return f;
}

// An exam's pages: images and the workstation's clips.
inline ClinicFolders pages(const QString &images, const QString &localVideo = QString())
{
    ClinicFolders f;
    f.images = images;
    f.localVideo = localVideo;
    return f;
}

// A new exam's: images, clips, the type-3 drawings and the types' reference images.
inline ClinicFolders newExam(const QString &images, const QString &localVideo, const QString &specialImages,
                             const QString &examTypeImages)
{
    ClinicFolders f = pages(images, localVideo);
    f.specialImages = specialImages;
    f.examTypeImages = examTypeImages;
    return f;
}

} // namespace TestFolders
