import { en } from './en';
export const uk = en;
