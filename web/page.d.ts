// What the page's scripts share that no script of theirs declares: the
// names assemble_page.cmake writes before them, and what the browsers that
// let a page write a folder add to the DOM's own types.
declare const hiresgenModule: string;

interface FileSystemHandlePermissionDescriptor { mode?: 'read' | 'readwrite'; }
interface FileSystemHandle {
  requestPermission?(descriptor?: FileSystemHandlePermissionDescriptor): Promise<PermissionState>;
}
interface DirectoryPickerOptions { id?: string; mode?: 'read' | 'readwrite'; }
interface Window { showDirectoryPicker?(options?: DirectoryPickerOptions): Promise<FileSystemDirectoryHandle>; }
interface DataTransferItem { getAsFileSystemHandle?(): Promise<FileSystemHandle | null>; }

// The web module's exports, as platform/web/web.cc names them.
type HiresgenExports = {
  memory: WebAssembly.Memory;
  hiresgen_main(): void;
  names(): number;
  lay(count: number, end: number): number;
  find(name: number): number;
  spells(file: number, name: number): number;
  inputs(): number;
  input_name(i: number): number;
  input_shown(i: number): number;
  input_instead(i: number): number;
  input_limit(i: number): number;
  crc32(crc: number, at: number, count: number): number;
  same(a: number, b: number, count: number): number;
};
type HiresgenInstance = { exports: HiresgenExports };

// Node's, where the host is also loaded, in the module's test.
declare var module: { exports: unknown } | undefined;
