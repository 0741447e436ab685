# registration window and shell tests
