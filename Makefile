# The two commands of the README. Both install what is missing first.
BUILD      := build
BUILD_ASAN := build-asan
BUILD_WEB  := build-web
JOBS       ?= $(shell nproc)

.PHONY: run test deps build build-asan web clean

run: build
	@if [ -f $(BUILD)/issue/quintra2.dat ]; then cd $(BUILD)/issue && ../quintral; \
	 else cd $(BUILD) && ./quintral; fi

test: build build-asan web
	@scripts/install-deps.sh --browser || echo "Chromium could not be installed: the web page's test is skipped"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)
	@if [ -f $(BUILD_WEB)/skipped ]; then echo "The web page's test was skipped: $$(cat $(BUILD_WEB)/skipped)"; \
	 elif ! command -v chromium >/dev/null; then echo "The web page's test was skipped: Chromium is not installed"; fi

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUINTRAL_SANITIZE=ON -DQUINTRAL_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)

# The reader as a web page in $(BUILD_WEB)/site (skipped, saying why, without emscripten).
web: build
	@scripts/build-web.sh $(BUILD) $(BUILD_WEB)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WEB)
