# The two commands of the README. Both install what is missing first.
BUILD      := build
BUILD_ASAN := build-asan
JOBS       ?= $(shell nproc)

.PHONY: run test bench deps build build-asan clean

run: build
	@if [ -f $(BUILD)/issue/quintra2.dat ]; then cd $(BUILD)/issue && ../quintral; \
	 else cd $(BUILD) && ./quintral; fi

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

# The kit's hot paths, then the whole program's figures beside their goals. TOUR=FILE runs
# another headless tour script.
bench: build
	$(BUILD)/bench/quintral_bench --benchmark_min_time=0.2
	$(BUILD)/bench/quintral_whole_bench $(if $(TOUR),--tour $(TOUR))

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUINTRAL_SANITIZE=ON -DQUINTRAL_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
