# list window benchmarks
