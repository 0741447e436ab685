# list window tests
