#pragma once

#include <QString>

#include <functional>

// Internet passwords of patients: readable (they are printed and mailed), in
// a fixed letter/digit pattern, each character drawn uniformly from the
// system's secure random generator (libsodium). The password itself is never
// logged.
class clsGeraSenha
{
public:
    // Character kinds by position (0-based), as the passwords have always read:
    // 0 digits at even positions, letters at odd ones; 1 letters at even
    // positions, digits at odd ones ("A1B2C3D4"); 2 digits only; 3 letters
    // only. Any other type reads as 1.
    enum Tipo { DigitoLetra = 0, LetraDigito = 1, SoDigitos = 2, SoLetras = 3 };

    // Upper-case letters A-Z and digits 0-9; a length below 3 is raised to 3.
    static QString GerarSenha(int TamanhoSenha, int Tipo);

    // A password no other patient holds: `generate` is asked again while
    // `heldByOther` says another patient has it. False (and `error` set) when
    // the check fails or no free password turns up within `attempts`.
    static bool GerarSenhaUnica(const std::function<QString()> &generate,
                                const std::function<int(const QString &password)> &heldByOther,
                                QString *password, QString *error, int attempts = 1000);
};
