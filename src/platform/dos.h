// The DOS services and the run time: files, memory, the command line and environment, the
// command interpreter, the keyboard, the clock, the text screen and the end of the program.
//
// Failures that the program does not handle itself (a file that cannot be opened, written or
// deleted) are the run time's: the run ends with one line on standard error naming the
// operation and the file, once the window is gone, and a non-zero exit status.
//
// File names are DOS names in the current directory: letter case does not matter, and a name
// that is not a plain file name (dos_is_plain_file_name below) is never used as a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// --- Files ----------------------------------------------------------------------------------

enum class DosOpenMode {
  input,        // text lines, read only; the file must exist
  binary_read,  // raw bytes, read only; the file must exist
  output,       // raw bytes, write, a new file: the run's own file of that name is replaced
                // by it, and any other file of that name is left alone ("access denied")
};

// True for a plain DOS file name: not empty, not "." or "..", only printable ASCII without
// blanks, and none of the characters DOS refuses in a name ('/', '\', ':', '*', '?' and the
// like). Only such names ever reach the file system.
bool dos_is_plain_file_name(std::string_view name);
// The lowest file number (1..255) not in use.
std::int16_t dos_free_file_number();
// True when a plain file of this name exists in the current directory: in a reader's run, the
// issue archive or one of the run's own working files.
bool dos_file_exists(std::string_view name);
// Opens the file under the file number. A failure is the run time's diagnostic.
void dos_open(std::int16_t number, std::string_view name, DosOpenMode mode);
// Reads up to count bytes from the 1-based byte position; returns the number read (fewer at the
// end of the file, 0 for a position past it or below 1).
std::int32_t dos_get(std::int16_t number, std::int32_t position, void* buffer, std::int32_t count);
// Reads up to count bytes from the current position onward; returns the number read.
std::int32_t dos_get_next(std::int16_t number, void* buffer, std::int32_t count);
// Writes count bytes at the 1-based byte position. A failure is the run time's diagnostic.
void dos_put(std::int16_t number, std::int32_t position, const void* buffer, std::int32_t count);
// Reads the next text line without its end (CR LF or LF; the last line may have none).
// False, with line empty, when the end of the file has been reached.
bool dos_line_input(std::int16_t number, std::string& line);
// True when nothing more can be read.
bool dos_eof(std::int16_t number);
// Length of the open file in bytes.
std::int32_t dos_file_length(std::int16_t number);
// The DOS handle of an open file, as the sound engine's loaders take it.
std::int16_t dos_file_handle(std::int16_t number);
void dos_close(std::int16_t number);
// Deletes the file. A file that does not exist is the run time's diagnostic.
void dos_delete(std::string_view name);

// --- Memory ---------------------------------------------------------------------------------

// Bytes of free far memory, as the program's memory check sees them.
std::int32_t dos_free_far_memory();
// Gives bytes of the program's far-memory reserve back to DOS. Returns the far memory left.
std::int32_t dos_release_memory(std::int32_t bytes);

// --- Command line, environment, command interpreter -----------------------------------------

// The command line's words as the user typed them, joined by blanks (host options removed).
std::string dos_command_line();
// The value of an environment variable, empty when it is not set.
std::string dos_environment(std::string_view name);
// Runs one command through the command interpreter. "mode con rate=R delay=D" sets the
// keyboard's typematic repeat; any other command is refused ("Bad command or file name") and
// nothing runs on the host. Returns 0 when the command was carried out.
std::int16_t dos_shell(std::string_view command);

// --- Keyboard -------------------------------------------------------------------------------

// The next key from the keyboard buffer without waiting: empty when none is waiting, one
// character for a character key, or two characters (0 and the scan code) for an extended key.
std::string dos_read_key();

// --- Clock ----------------------------------------------------------------------------------

// Seconds since midnight, advancing in ticks of 65536/1193182 s (about 18.2 a second).
float dos_time_of_day();

// --- Text screen ----------------------------------------------------------------------------

void dos_clear_text_screen();
void dos_print_line(std::string_view line);

// --- End of the program ---------------------------------------------------------------------

// Ends the program with this exit status. Never returns.
[[noreturn]] void dos_end_program(int status);
// The procedure that a user break (closing the reader's window) runs in place of the program's
// flow. nullptr: a break ends nothing. The handler is taken away when it runs.
void dos_set_break_handler(void (*handler)());
