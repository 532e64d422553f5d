// PNG files read with pngjs: { width, height, data } with RGBA bytes.
import { PNG } from 'pngjs';

export function readPng(bytes) {
  return PNG.sync.read(bytes);
}
