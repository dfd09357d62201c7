#pragma once

#include <QString>

#include <memory>

class SettingsStore;

// A message template of the per-user settings store: type 0 tells physicians
// and sources which exams were published, type 1 delivers a finished exam.
// Setting MSGTipo loads that type's texts (with their defaults); SalvarMSG
// and the destructor write them back, so a template read once is stored.
class clsMSGEmail
{
public:
    // Over the user's settings store.
    clsMSGEmail();
    // Over the given store, which must outlive this object.
    explicit clsMSGEmail(SettingsStore &store);
    ~clsMSGEmail();
    clsMSGEmail(const clsMSGEmail &) = delete;
    clsMSGEmail &operator=(const clsMSGEmail &) = delete;

    enum Type { WebPublication = 0, ExamDelivery = 1 };

    // -1 until a template was loaded.
    int MSGTipo() const { return m_type; }
    // Loads type 0 or 1; any other type changes nothing.
    void setMSGTipo(int type);

    QString MSGSubject;
    QString MSGCabeçalho;
    QString MSGCorpo;
    QString MSGRodapé;

    // Writes the four texts to the loaded type's section (nothing before a
    // type was loaded).
    void SalvarMSG();
    // Forgets the loaded type, so that nothing is written on release (a
    // window closed with "Cancelar").
    void Descartar() { m_type = -1; }

    // The text of `key` when the store has none.
    static QString defaultText(int type, const QString &key);
    static QString section(int type);

private:
    std::unique_ptr<SettingsStore> m_ownStore;
    SettingsStore *m_store = nullptr;
    int m_type = -1;
};
