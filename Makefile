# The two commands of the README. Both install what is missing first.
BUILD      := build
BUILD_ASAN := build-asan
BUILD_FUZZ := build-fuzz
BUILD_WEB  := build-web
BUILD_DEB  := build-deb
BUILD_WINDOWS := build-windows
JOBS       ?= $(shell nproc)
# Where `make install` puts the reader (bin/), its issue (share/quintral/), the desktop entry
# and the icon. The reader is built for that prefix, since it looks for its installed issue there;
# only what is installed is built (not the tests and benchmarks).
PREFIX     ?= /usr/local
# make fuzz: seconds for each fuzzer (all run side by side).
FUZZ_SECONDS ?= 60
# The issue the reader is built for: a folder of sources (docs/authoring.md); the shipped one
# unless ISSUE=FOLDER is given. The tests always take the shipped issue.
ISSUE      ?= content
ISSUE_DIR   = $(abspath $(ISSUE))

.PHONY: run test tour soak screenshots bench deps build build-asan build-fuzz fuzz web serve windows edition install deb \
        format check-format clean issue check-content preview

run: build
	@if [ -f $(BUILD)/issue/quintra2.dat ]; then cd $(BUILD)/issue && ../quintral; \
	 else cd $(BUILD) && ./quintral; fi

test: override ISSUE = content
test: build build-asan build-fuzz web windows
	@scripts/check-format.sh
	@scripts/install-deps.sh --browser || echo "Chromium could not be installed: the web page's test is skipped"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD_FUZZ)/fuzz --output-on-failure -j $(JOBS)
	@if [ ! -f $(BUILD_WINDOWS)/skipped ]; then ctest --test-dir $(BUILD_WINDOWS) --output-on-failure -j $(JOBS); fi
	@if [ -f $(BUILD_WEB)/skipped ]; then echo "The web page's test was skipped: $$(cat $(BUILD_WEB)/skipped)"; \
	 elif ! command -v chromium >/dev/null; then echo "The web page's test was skipped: Chromium is not installed"; fi
	@if [ -f $(BUILD_WINDOWS)/skipped ]; then echo "The Windows tests were skipped: $$(cat $(BUILD_WINDOWS)/skipped)"; \
	 elif ! command -v wine >/dev/null; then echo "The Windows tests were skipped: Wine is not installed"; \
	 elif [ ! -f $(BUILD_WINDOWS)/quintral.exe ]; then \
	   echo "The Windows reader's tests were skipped: quintral.exe is not built (QUINTRAL_WINDOWS_READER=OFF)"; fi

# The whole issue read headless by the tour script (tools/tour): its pictures go to build/tour-shots/.
tour: build
	$(BUILD)/quintral-tour $(ISSUE_DIR) $(BUILD)/issue-stage/FONTN1.PCX > $(BUILD)/tour.txt
	cd $(BUILD)/issue && ../quintral --headless --script ../tour.txt --shots ../tour-shots

# Long runs of random input over the shipped issue (tools/soak): SOAK_MINUTES of virtual time with
# sound, then as long without; a fresh seed each unless SOAK_SEED is given. A failed run prints its
# seed and the commands that replay it.
SOAK_MINUTES ?= 240
SOAK_SEED    ?=
soak: build
	@status=0; \
	 $(BUILD)/quintral-soak run --sound --minutes $(SOAK_MINUTES) $(if $(SOAK_SEED),--seed $(SOAK_SEED)) || status=1; \
	 $(BUILD)/quintral-soak run --nosound --minutes $(SOAK_MINUTES) $(if $(SOAK_SEED),--seed $(SOAK_SEED)) || status=1; \
	 exit $$status

# The README's pictures of the reader (docs/screenshots/), made again headless from the shipped
# issue by tools/screenshots/script.txt.
screenshots: build
	tools/screenshots/make-screenshots.sh $(BUILD)

# The kit's hot paths against memcpy, then the whole program's figures, then the web page's
# download and its processor time at rest (headless Chromium), each beside its goal, then
# Lighthouse's scores of the page and the plain pages against make serve's server
# (LIGHTHOUSE_RUNS=N runs each, the median shown). TOUR=FILE runs another headless tour script.
LIGHTHOUSE_RUNS ?= 3
bench: build web
	$(BUILD)/quintral-tour $(ISSUE_DIR) $(BUILD)/issue-stage/FONTN1.PCX --play-intro --no-shots > $(BUILD)/bench-tour.txt
	$(BUILD)/quintral-tour $(ISSUE_DIR) $(BUILD)/issue-stage/FONTN1.PCX > $(BUILD)/bench-picture-tour.txt
	$(BUILD)/bench/quintral_bench --benchmark_min_time=0.2
	$(BUILD)/bench/quintral_whole_bench --tour $(if $(TOUR),$(TOUR),$(BUILD)/bench-tour.txt) \
	  --picture-tour $(BUILD)/bench-picture-tour.txt
	@python3 bench/page_size.py $(BUILD_WEB)/site
	@python3 bench/page_idle.py $(BUILD_WEB)/site
	@python3 bench/lighthouse.py $(BUILD_WEB) --runs $(LIGHTHOUSE_RUNS)

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTRAL_ISSUE=$(ISSUE_DIR)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUINTRAL_SANITIZE=ON -DQUINTRAL_BENCH=OFF \
	  -DQUINTRAL_ISSUE=$(abspath content)
	cmake --build $(BUILD_ASAN) -j $(JOBS)

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DQUINTRAL_ISSUE=$(ISSUE_DIR)
	cmake --build $(BUILD) --target quintral_installed -j $(JOBS)
	cmake --install $(BUILD) --strip

# The Debian package $(BUILD_DEB)/quintral_VERSION_ARCH.deb (packaging/): the reader built for /usr
# and stripped, its issue, the desktop entry, the icons, the manual page and the copyright. A
# build of its own, without the tests, so that the prefix of $(BUILD) stays as it is.
deb: deps
	cmake -S . -B $(BUILD_DEB) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DQUINTRAL_TESTS=OFF -DQUINTRAL_BENCH=OFF -DQUINTRAL_ISSUE=$(ISSUE_DIR)
	cmake --build $(BUILD_DEB) -j $(JOBS)
	cd $(BUILD_DEB) && cpack -G DEB

# The fuzz targets (fuzz/README.md): clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# libxmp built the same way from Debian's source (the system's, said so, when it cannot be had).
build-fuzz: deps
	@status=0; scripts/build-libxmp.sh fuzz $(BUILD_FUZZ)/libxmp || status=$$?; \
	 case $$status in \
	   0) xmp=$$(realpath $(BUILD_FUZZ))/libxmp/prefix ;; \
	   3) xmp=; echo "fuzz build: libxmp's source cannot be had: the system's libxmp is linked, uninstrumented" ;; \
	   *) exit $$status ;; \
	 esac; \
	 CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUINTRAL_SANITIZE=ON -DQUINTRAL_FUZZ=ON -DQUINTRAL_TESTS=OFF -DQUINTRAL_BENCH=OFF \
	  -DQUINTRAL_XMP_PREFIX=$$xmp -DQUINTRAL_ISSUE=$(abspath content)
	cmake --build $(BUILD_FUZZ) --target fuzzers -j $(JOBS)

fuzz: build-fuzz
	QUINTRAL_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(BUILD_FUZZ)/fuzz -L fuzz \
	  --output-on-failure -j $(JOBS); status=$$?; cat $(BUILD_FUZZ)/fuzz/out/*/summary.txt; exit $$status


# The reader as a web page in $(BUILD_WEB)/site (skipped, saying why, without emscripten).
# SITE_URL=https://.../ names where it is published: its links to itself and the sitemaps.
SITE_URL ?=
web: build
	@SITE_URL='$(SITE_URL)' scripts/build-web.sh $(BUILD) $(BUILD_WEB)

# The web page served on this machine as a good server serves it (scripts/serve.py): the .gz
# copies with Content-Encoding, application/wasm, revalidated caching. PORT=N for another port.
PORT ?= 8000
serve: web
	python3 scripts/serve.py $(BUILD_WEB)/site --port $(PORT)

# The reader for 64-bit Windows in $(BUILD_WINDOWS): quintral-windows.zip and quintral-setup.exe,
# cross-compiled with mingw-w64 (skipped, saying why, when it or the libraries' sources cannot be
# had). QUINTRAL_WINDOWS_READER=ON|OFF overrides whether quintral.exe is built.
windows: build
	@JOBS=$(JOBS) scripts/build-windows.sh $(BUILD) $(BUILD_WINDOWS)

# The issue as plain web pages, without scripts, in $(BUILD)/edition (make web puts it beside the
# page, in site/text/).
edition: build
	rm -rf $(BUILD)/edition
	$(BUILD)/quintral-dat edition --music-cache $(BUILD)/edition-music $(BUILD)/issue/quintra2.dat $(BUILD)/edition

# Another issue than the shipped one (a folder of sources, docs/authoring.md): the reader built for
# it, its archive, its page and its plain pages, in their usual places (build/, build-web/site,
# build/edition). `make run ISSUE=FOLDER` then reads it in the window.
issue:
	@test -d "$(ISSUE_DIR)" || { echo "make issue: no folder $(ISSUE) (give ISSUE=FOLDER; quintral-dat new FOLDER makes one)"; exit 2; }
	$(MAKE) build web edition ISSUE=$(ISSUE_DIR)

# Every problem of the issue's sources, each with file:line[:column].
check-content: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTRAL_ISSUE=$(ISSUE_DIR) >/dev/null
	cmake --build $(BUILD) --target quintral-dat -j $(JOBS) >/dev/null
	$(BUILD)/quintral-dat check-sources $(ISSUE)

# Builds the issue and opens the reader at article S/A (or S, or S/A/L) once the intro is over.
ARTICLE ?=
preview: build
	@test -n "$(ARTICLE)" || { echo "make preview: give the article, ARTICLE=S/A (section S, article A)"; exit 2; }
	cd $(BUILD)/issue && ../quintral --open $(ARTICLE)

# The C++ of the tree in its style (.clang-format): make format formats every file in place,
# make check-format lists what it would change and fails when anything would
# (scripts/check-format.sh).
format: deps
	@scripts/check-format.sh --apply

check-format: deps
	@scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_WEB) $(BUILD_DEB) $(BUILD_WINDOWS)
