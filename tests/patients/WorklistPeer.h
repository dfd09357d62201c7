#pragma once

#include "patients/dicom/WorklistItem.h"

#include <QByteArray>
#include <QDate>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// DCMTK's worklist provider (wlmscpfs) on a free loopback port, serving the
// worklist files the test writes from text dumps (dump2dcm). Called AE title
// "WORKLIST".
class WorklistPeer
{
public:
    WorklistPeer();
    ~WorklistPeer();

    // Whether wlmscpfs and dump2dcm are installed.
    static bool toolsAvailable();

    // One scheduled step; the texts are raw bytes in `charset`.
    struct Step
    {
        QByteArray charset;
        QByteArray name;
        QByteArray patientId;
        QDate birth;
        QByteArray sex;
        QByteArray accession;
        QByteArray modality;
        QDate date;
        QByteArray time;
        QByteArray description;
    };
    bool addStep(const QString &fileName, const Step &step);

    bool start();
    int port() const { return m_port; }
    QString error() const { return m_error; }
    // Settings a workstation would have for this peer.
    WorklistSettings settings() const;
    QStringList stationSettings() const;

    static int freePort();

private:
    QTemporaryDir m_dir;
    QProcess m_scp;
    int m_port = 0;
    QString m_error;
};
