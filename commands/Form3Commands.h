#pragma once
// The client list window's commands, written against ListWindowView and MainWindowView.

#include "ClientStore.h"
#include "ListWindowView.h"
#include "MainWindowView.h"

class TForm3Commands {
  public:
    TForm3Commands(ListWindowView& list, MainWindowView& main, TClientFile& file)
        : list_(list), main_(main), file_(file) {}

    void FormActivate();         // load every record into the grid and the name list
    void BitBtn1Click();         // "Ver Cliente": copy the picked name's client, close
    void StringGrid1DblClick();  // copy the current row's details, stay open
    void BitBtn2Click();         // "Voltar"

  private:
    ListWindowView& list_;
    MainWindowView& main_;
    TClientFile& file_;
};
