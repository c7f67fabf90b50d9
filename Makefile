# The two commands of the README. Both install what is missing first.
BUILD      := build
BUILD_ASAN := build-asan
JOBS       ?= $(shell nproc)

.PHONY: run test tour soak screenshots deps build build-asan clean

run: build
	@if [ -f $(BUILD)/issue/quintra2.dat ]; then cd $(BUILD)/issue && ../quintral; \
	 else cd $(BUILD) && ./quintral; fi

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

# The whole issue read headless by the tour script (tools/tour): its pictures go to build/tour-shots/.
tour: build
	$(BUILD)/quintral-tour content $(BUILD)/issue-stage/FONTN1.PCX > $(BUILD)/tour.txt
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
