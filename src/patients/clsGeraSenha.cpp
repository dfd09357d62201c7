/*
 * Generates readable patient passwords from libsodium's random generator, in one of four
 * letter/digit patterns, and retries through caller-given callbacks until a password no other
 * patient holds turns up. An empty result signals that the generator failed.
 */
#include "patients/clsGeraSenha.h"

#include <sodium.h>

namespace {

bool ensureSodium()
{
    // sodium_init runs once per process; 0 and 1 both mean ready, and a failure is remembered
    // rather than retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString clsGeraSenha::GerarSenha(int TamanhoSenha, int Tipo)
{
    // Without a working generator there is no password, never a predictable one.
    if (!ensureSodium())
        return QString();
    // Example: a length of 0 gives a three-character password.
    const int length = qMax(TamanhoSenha, 3);
    // Example: type 7 is read as LetraDigito.
    if (Tipo < DigitoLetra || Tipo > SoLetras)
        Tipo = LetraDigito;
    QString out;
    out.reserve(length);
    // Example: LetraDigito with length 4 gives letter, digit, letter, digit.
    for (int i = 0; i < length; ++i) {
        bool letter = false;
        switch (Tipo) {
        case DigitoLetra:
            letter = i % 2 == 1;
            break;
        case LetraDigito:
            letter = i % 2 == 0;
            break;
        case SoDigitos:
            letter = false;
            break;
        default:
            letter = true;
            break;
        }
        // randombytes_uniform draws without modulo bias: 0 to 25 for a letter, 0 to 9 for a digit.
        if (letter)
            out += QChar(u'A' + char16_t(randombytes_uniform(26)));
        else
            out += QChar(u'0' + char16_t(randombytes_uniform(10)));
    }
    return out;
}

bool clsGeraSenha::GerarSenhaUnica(const std::function<QString()> &generate,
                                   const std::function<int(const QString &)> &heldByOther, QString *password,
                                   QString *error, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        const QString candidate = generate();
        // An empty candidate is taken as a generator failure and ends the search at once.
        if (candidate.isEmpty()) {
            if (error)
                *error = QStringLiteral("O gerador de números aleatórios do sistema não está disponível.");
            return false;
        }
        const int held = heldByOther(candidate);
        // heldByOther: negative means the check failed, 0 free, positive held by another patient.
        if (held < 0) {
            // A message already in error, for example one the callback wrote, is kept.
            if (error && error->isEmpty())
                *error = QStringLiteral("Não foi possível verificar se a senha já está em uso.");
            return false;
        }
        if (held == 0) {
            *password = candidate;
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("Não foi possível gerar uma senha que nenhum outro paciente use.");
    return false;
}
