#pragma once

#include <QString>

class ConfigReader;

// The configured folders of the clinic in one value, handed to every object
// that joins a folder and a file name. Each ends with '/' (or is empty when
// the configuration leaves it out).
struct ClinicFolders
{
    // Not an aggregate: its folders are named, never given by position.
    ClinicFolders() = default;

    QString help;
    QString signatures;
    QString audio;
    QString buttonRegions;
    QString specialImages;
    QString examTypeImages;
    QString images;
    QString uneditedImages;
    QString jpgTemp;
    QString reportFiles;            // ".lau" page definitions
    QString printLayoutsXml;        // "layoutsdeimpressao.xml"
    QString pageLayouts;
    QString messages;
    QString internet;
    QString pdf;
    QString reportTemplates;        // the report window's templates
    QString reportPrintTemplates;   // the ".rpt" templates of printed reports
    QString panelLayouts;
    QString serverProgram;
    QString video;
    QString localVideo;             // the workstation's, decided at start-up (a session value)
    QString interfacePictures;      // the current style's pictures
    QString auxiliary;
    QString sounds;
    QString programFiles;

    static ClinicFolders fromConfig(const ConfigReader &config);

    // A name read from the database or a file that may follow a folder: no
    // separator, drive colon or control character, and not "." or "..".
    static bool isPlainFileName(const QString &name);
    // folder + name when the folder is set and the name is plain; otherwise
    // empty, so an empty folder never turns into the working folder and a
    // name never leaves its folder.
    static QString join(const QString &folder, const QString &name);

    // The program's configuration, with the session's local video folder.
    static ClinicFolders current();
};
