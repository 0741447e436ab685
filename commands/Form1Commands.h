#pragma once
// The registration window's commands and run state, written against MainWindowView.

#include <cstdint>
#include <functional>
#include <string>

#include "ClientStore.h"
#include "MainWindowView.h"

class TForm1Commands {
  public:
    TForm1Commands(MainWindowView& view, TClientFile& file) : view_(view), file_(file) {}

    void FormActivate();  // first activation: counter 1, number field read-only
    void BitBtn2Click();  // "Novo Cliente"
    void BitBtn3Click();  // "Abrir BD"
    void BitBtn7Click();  // "Adicionar Utilizador"
    void BitBtn6Click();  // "Banco de Dados"
    void BitBtn4Click();  // "Sair"

    // Opens the data file at path as "Abrir BD" does once its dialog has returned the path
    // (the file given on the command line): a failure goes up, FileOpened keeping its value.
    void OpenDataFile(const std::string& path);

    std::int32_t LastClientNo = 0;
    bool FileOpened = false;
    std::string DataFileName;

    // Called with the path after each data file opened successfully (the daily backup).
    std::function<void(const std::string& path)> AfterOpen;

  private:
    MainWindowView& view_;
    TClientFile& file_;
};
