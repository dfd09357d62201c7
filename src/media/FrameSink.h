#pragma once

#include <QString>
#include <QtGlobal>

// Where a grabbed still goes. The capture flow asks for the target before it
// grabs (the sink may ask the user and may refuse with an empty name), writes
// the file, then hands it back so the sink can record it.
class FrameSink
{
public:
    virtual ~FrameSink() = default;
    // Full path of the file to write; empty cancels the capture.
    virtual QString stillTarget() = 0;
    // The file is written (for a video, `file` is its still); false when
    // recording it failed, after the sink showed its own message.
    virtual bool stillStored(const QString &file, bool video) = 0;
    // The target was handed out but no still was written to it.
    virtual void stillAbandoned(const QString &file) { Q_UNUSED(file) }
};

// A still saved into a folder under a typed name, not added to any exam:
// folder + name + "." + the format's extension ("TIF" for "TIFF").
class FolderFrameSink : public FrameSink
{
public:
    FolderFrameSink(const QString &folder, const QString &name, const QString &formatName);
    QString stillTarget() override;
    bool stillStored(const QString &file, bool video) override;

private:
    QString m_folder;
    QString m_name;
    QString m_format;
};
