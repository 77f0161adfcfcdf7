<?php
// Shared project storage for Talvomon.
//
// One script answers every request of the manager:
//   POST index.php?code=C                    check the access code ("1"/"0"), or store the
//                                            multipart field "upload_file" ("1" + new stamp)
//   POST index.php?code=C&get_files          "1", then one "name|date|size" line per file
//   POST index.php?code=C&check_file=N       "1" + the file's stamp, or "0"
//   POST index.php?code=C&delete_file=N      "1" when deleted, or "0"
//   GET  <base>/C/N                          the bytes of file N of code C (404 otherwise)
// Every line of a reply ends with a bare line feed. Downloads reach this script as the
// web server's fallback for paths that are not files (see README.md), so stored files are
// never served or executed by the web server itself.
//
// Settings come from an INI file outside the web root: TALVO_SERVER_CONFIG names it,
// otherwise "talvo-server/config.ini" beside the web root folder.
//   codes_file        one access code per line ('#' starts a comment); default codes.txt
//                     beside the settings file
//   storage_dir       one sub-folder per code is made here; default storage/ beside the
//                     settings file
//   max_upload_bytes  larger uploads are refused; default 8388608

declare(strict_types=1);

ini_set('display_errors', '0');

const DEFAULT_MAX_UPLOAD_BYTES = 8388608;
// A connect request carries only the closing multipart delimiter (46 bytes); anything
// much larger that is not a well-formed upload is a failed upload, never a connect.
const MAX_CONNECT_BODY_BYTES = 1024;
const MAX_NAME_BYTES = 255;

function reply(string $text, int $status = 200): never
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');
    echo $text;
    exit;
}

function refuse(): never
{
    reply("0\n");
}

function load_settings(): ?array
{
    $configPath = $_SERVER['TALVO_SERVER_CONFIG'] ?? getenv('TALVO_SERVER_CONFIG');
    if (!is_string($configPath) || $configPath === '') {
        $configPath = dirname(__DIR__) . '/talvo-server/config.ini';
    }
    if (!is_file($configPath)) {
        return null;
    }
    $ini = parse_ini_file($configPath, false, INI_SCANNER_RAW);
    if ($ini === false) {
        return null;
    }
    $configDir = dirname($configPath);
    $max = isset($ini['max_upload_bytes']) ? (int)$ini['max_upload_bytes'] : DEFAULT_MAX_UPLOAD_BYTES;
    return [
        'codes_file' => $ini['codes_file'] ?? ($configDir . '/codes.txt'),
        'storage_dir' => rtrim($ini['storage_dir'] ?? ($configDir . '/storage'), '/'),
        'max_upload_bytes' => $max > 0 ? $max : DEFAULT_MAX_UPLOAD_BYTES,
    ];
}

// A name that stays inside its folder and is safe on the usual file systems: no path
// separators, no control characters or NUL, no leading dot (".", "..", hidden and
// half-written files), no "|" (it separates the fields of a list line), valid UTF-8,
// and nothing a web server might run as a script.
function is_plain_name(string $name): bool
{
    if ($name === '' || strlen($name) > MAX_NAME_BYTES) {
        return false;
    }
    if ($name[0] === '.' || preg_match('//u', $name) !== 1) {
        return false;
    }
    if (preg_match('/[\x00-\x1f\x7f\/\\\\|:*?"<>]/', $name) === 1) {
        return false;
    }
    return preg_match('/\.(php\d*|phtml|phar|pht|phps)(\.|$)/i', $name) !== 1;
}

// The web server decodes a name once; a name that still decodes to something unsafe
// (for example "..%2Fx") is refused as well, in case anything decodes it again.
function is_safe_name(string $name): bool
{
    if (!is_plain_name($name)) {
        return false;
    }
    $decoded = rawurldecode($name);
    return $decoded === $name || is_plain_name($decoded);
}

function read_codes(string $codesFile): array
{
    $lines = @file($codesFile, FILE_IGNORE_NEW_LINES);
    if ($lines === false) {
        return [];
    }
    $codes = [];
    foreach ($lines as $line) {
        $line = trim($line);
        if ($line !== '' && $line[0] !== '#') {
            $codes[] = $line;
        }
    }
    return $codes;
}

function is_known_code(mixed $code, array $settings): bool
{
    if (!is_string($code) || !is_safe_name($code)) {
        return false;
    }
    $known = false;
    foreach (read_codes($settings['codes_file']) as $candidate) {
        $known = hash_equals($candidate, $code) || $known;
    }
    return $known;
}

function code_folder(string $code, array $settings): ?string
{
    $folder = $settings['storage_dir'] . '/' . $code;
    if (!is_dir($folder) && !@mkdir($folder, 0770, true) && !is_dir($folder)) {
        return null;
    }
    return $folder;
}

// Changes whenever the stored bytes change.
function file_stamp(string $path): string
{
    clearstatcache(true, $path);
    $hash = sha1_file($path);
    return $hash === false ? '' : $hash;
}

function list_files(string $folder): never
{
    $entries = scandir($folder, SCANDIR_SORT_ASCENDING);
    $text = "1\n";
    foreach ($entries === false ? [] : $entries as $name) {
        $path = $folder . '/' . $name;
        if (!is_safe_name($name) || !is_file($path)) {
            continue;
        }
        $text .= $name . '|' . gmdate('Y-m-d H:i:s', (int)filemtime($path)) . '|' . filesize($path) . "\n";
    }
    reply($text);
}

function check_file(string $folder, mixed $name): never
{
    if (!is_string($name) || !is_safe_name($name) || !is_file($folder . '/' . $name)) {
        refuse();
    }
    $stamp = file_stamp($folder . '/' . $name);
    if ($stamp === '') {
        refuse();
    }
    reply("1\n" . $stamp . "\n");
}

function delete_file(string $folder, mixed $name): never
{
    if (!is_string($name) || !is_safe_name($name) || !is_file($folder . '/' . $name)) {
        refuse();
    }
    if (!@unlink($folder . '/' . $name)) {
        refuse();
    }
    reply("1\n");
}

// The upload is moved to a hidden name in the code's folder and renamed over the target,
// so readers see either the old or the new file, never part of one.
function upload_file(string $folder, mixed $file, array $settings): never
{
    if (!is_array($file) || !is_string($file['name'] ?? null) || ($file['error'] ?? -1) !== UPLOAD_ERR_OK) {
        refuse();
    }
    // "full_path" keeps the name as sent; "name" has any folder part silently removed.
    $name = $file['full_path'] ?? $file['name'];
    if (!is_string($name) || !is_safe_name($name)) {
        refuse();
    }
    $tmpName = $file['tmp_name'];
    if (!is_uploaded_file($tmpName) || filesize($tmpName) > $settings['max_upload_bytes']) {
        refuse();
    }
    $staging = $folder . '/.upload-' . bin2hex(random_bytes(8));
    if (!move_uploaded_file($tmpName, $staging)) {
        refuse();
    }
    @chmod($staging, 0660);
    $target = $folder . '/' . $name;
    if (!@rename($staging, $target)) {
        @unlink($staging);
        refuse();
    }
    $stamp = file_stamp($target);
    if ($stamp === '') {
        refuse();
    }
    reply("1\n" . $stamp . "\n");
}

function is_connect_body(): bool
{
    $length = (int)($_SERVER['CONTENT_LENGTH'] ?? 0);
    return $length <= MAX_CONNECT_BODY_BYTES && empty($_FILES) && empty($_POST);
}

function serve_download(string $path, array $settings): never
{
    // The last two segments of the path are the code and the file name; each is decoded
    // once and checked, so an encoded "/" or ".." cannot reach another folder.
    $segments = explode('/', $path);
    $count = count($segments);
    $code = $count >= 2 ? rawurldecode($segments[$count - 2]) : '';
    $name = $count >= 2 ? rawurldecode($segments[$count - 1]) : '';
    if (!is_known_code($code, $settings) || !is_safe_name($name)) {
        reply("Not found\n", 404);
    }
    $file = $settings['storage_dir'] . '/' . $code . '/' . $name;
    $handle = @fopen($file, 'rb');
    if ($handle === false || !is_file($file)) {
        reply("Not found\n", 404);
    }
    $stat = fstat($handle);
    header('Content-Type: application/octet-stream');
    header('Content-Length: ' . $stat['size']);
    header('Cache-Control: no-store');
    if ($_SERVER['REQUEST_METHOD'] !== 'HEAD') {
        fpassthru($handle);
    }
    fclose($handle);
    exit;
}

function handle_request(): never
{
    $settings = load_settings();
    if ($settings === null) {
        refuse();
    }
    $path = (string)parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
    if (!str_ends_with($path, '/index.php')) {
        serve_download($path, $settings);
    }
    $code = $_GET['code'] ?? null;
    if (!is_known_code($code, $settings)) {
        refuse();
    }
    $folder = code_folder($code, $settings);
    if ($folder === null) {
        refuse();
    }
    if (isset($_GET['get_files'])) {
        list_files($folder);
    }
    if (isset($_GET['check_file'])) {
        check_file($folder, $_GET['check_file']);
    }
    if (isset($_GET['delete_file'])) {
        delete_file($folder, $_GET['delete_file']);
    }
    if (isset($_FILES['upload_file'])) {
        upload_file($folder, $_FILES['upload_file'], $settings);
    }
    if (!is_connect_body()) {
        refuse();
    }
    reply("1\n");
}

handle_request();
